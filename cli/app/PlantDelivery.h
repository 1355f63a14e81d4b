#pragma once
// After a run has written its lines and told its outcome: the lines that wait for the plant
// database are delivered, within a short time. A database that is not set costs nothing; one that
// is down, slow or refusing costs that time at most, and its lines wait for the next run or for
// record sync. It never changes the exit status.
class Console;
class ServiceRecord;

void deliverToPlant(const ServiceRecord& record, Console& console);
