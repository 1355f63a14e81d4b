#pragma once
// The PostgreSQL client library, loaded the first time a plant database is used rather than when
// a program starts: libpq brings some twenty libraries with it (TLS, Kerberos, LDAP), which cost
// every start of the window time and memory although most stations never name a database.
#include <QString>
#include <libpq-fe.h>

struct LibPq {
    decltype(&::PQclear) clear;
    decltype(&::PQcmdTuples) cmdTuples;
    decltype(&::PQconnectPoll) connectPoll;
    decltype(&::PQconnectStartParams) connectStartParams;
    decltype(&::PQconninfoFree) conninfoFree;
    decltype(&::PQconninfoParse) conninfoParse;
    decltype(&::PQconsumeInput) consumeInput;
    decltype(&::PQerrorMessage) errorMessage;
    decltype(&::PQfinish) finish;
    decltype(&::PQflush) flush;
    decltype(&::PQfreemem) freemem;
    decltype(&::PQgetResult) getResult;
    decltype(&::PQgetisnull) getisnull;
    decltype(&::PQgetlength) getlength;
    decltype(&::PQgetvalue) getvalue;
    decltype(&::PQisBusy) isBusy;
    decltype(&::PQntuples) ntuples;
    decltype(&::PQresultErrorMessage) resultErrorMessage;
    decltype(&::PQresultStatus) resultStatus;
    decltype(&::PQsendQueryParams) sendQueryParams;
    decltype(&::PQsetnonblocking) setnonblocking;
    decltype(&::PQsocket) socket;
    decltype(&::PQstatus) status;
};

// The library's functions, loaded once (thread-safe); null when it cannot be loaded, and why in
// error.
const LibPq* libPq(QString* error = nullptr);
