#pragma once

#include "plan_run.h"
#include "settings_record.h"

#include <QList>
#include <QString>

// What export, plan and apply print: the plant as a plan (CSV or JSON), and a plan's results
// as lines or one JSON object, with the exit status they add up to.

// The records as a plan: a CSV header line of the nine field names and a row per record, or
// a JSON array of objects with those keys.
QString records_as_plan_csv(const QList<Settings_record> &records);
QString records_as_plan_json(const QList<Settings_record> &records);

// For each device of the plan (read from source), in the plan's order: what it is (plan) or what
// became of it (apply), the devices found on stdout and the failures on stderr, those not found
// last; or, with json, one object { "pending" (plan) or "changed" (apply), "devices": [...] }.
// Returns the worst exit status among the devices, or for plan without failures 5 when changes are
// pending and 0 when the plant matches.
int report_plan(const QString &source, const QList<Plan_result> &results, bool json, bool applied);
