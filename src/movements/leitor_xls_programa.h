#pragma once
// Where the .xls reading process is: beside the running program (where the build puts it next
// to zelvani), else the one of the build tree (tests and benchmarks run from other folders).

#include <QString>

QString programaLeitorXls();
