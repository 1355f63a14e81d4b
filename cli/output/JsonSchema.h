#pragma once
// The version of the shape of tarvo-cli's JSON: the document on standard output and the progress
// lines. It changes only with a deliberate change of shape, written down in tarvo-cli.schema.json.
constexpr int kJsonSchemaVersion = 1;
