-- The plant's service record: every line of every station's record, once.
-- Run once by the database's owner, in the database the stations are given:
--   createdb tarvo && psql -d tarvo -f service-record.sql
-- then give each station a login role in tarvo_station (see the end of this file).

CREATE TABLE service_record (
    host           text        NOT NULL,  -- the station that wrote the line
    seq            bigint,                -- its place in that station's chain; NULL for a line
                                          -- written unchained or before the chain
    time           timestamptz NOT NULL,
    operator       text,
    adapter_serial text,
    port_id        bigint,
    action         text        NOT NULL,
    outcome        text        NOT NULL,
    sha256         text        NOT NULL,  -- of the line's bytes as the station wrote them
    line           jsonb       NOT NULL,  -- the whole line
    received       timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (host, sha256),
    UNIQUE (host, seq)                    -- each line of a station's chain once
);
-- host leads the primary key's index.
CREATE INDEX service_record_time ON service_record (time);
CREATE INDEX service_record_operator ON service_record (operator);
CREATE INDEX service_record_adapter_serial ON service_record (adapter_serial);
CREATE INDEX service_record_action ON service_record (action);
CREATE INDEX service_record_outcome ON service_record (outcome);

-- A record that only grows: not even the table's owner changes or removes a line without first
-- dropping this trigger, which leaves its own trace in the database's log.
CREATE FUNCTION service_record_append_only() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    RAISE EXCEPTION 'the service record takes new lines only';
END
$$;
CREATE TRIGGER service_record_append_only
    BEFORE UPDATE OR DELETE OR TRUNCATE ON service_record
    FOR EACH STATEMENT EXECUTE FUNCTION service_record_append_only();

-- The stations insert and read; they neither change nor remove.
CREATE ROLE tarvo_station NOLOGIN;
REVOKE ALL ON service_record FROM PUBLIC;
GRANT SELECT, INSERT ON service_record TO tarvo_station;

-- Each station (or each technician) logs in with a role of its own, for example:
--   CREATE ROLE station3 LOGIN PASSWORD '...' IN ROLE tarvo_station;
-- and keeps the password in ~/.pgpass of the account that runs tarvo and tarvo-cli.
