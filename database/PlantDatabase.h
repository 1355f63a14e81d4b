#pragma once
// Where the plant keeps the service record of all its stations: a PostgreSQL database named by
// TARVO_RECORD_DATABASE, or else by the preference RecordDatabase (the same per-user store as the
// window's preferences). Unset or empty: none, and each station keeps its own file only.
#include <QString>
#include <optional>

struct PlantDatabase {
    QString conninfo; // as given; may hold a password, so it is never shown
    QString shown;    // what is shown of it: "postgresql://station3@db.plant:5432/tarvo"
    QString origin;   // "TARVO_RECORD_DATABASE" or "the preference RecordDatabase"
};

struct DatabaseSetting {
    std::optional<PlantDatabase> database;
    // Why a setting that is there cannot be used; it is never shown with its text.
    QString error;
};

DatabaseSetting configuredDatabase();
// The database a connection string names, with how it is shown; none when libpq cannot read it.
std::optional<PlantDatabase> plantDatabase(const QString& conninfo, const QString& origin);
