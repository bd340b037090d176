// The program's common headers and the test framework, compiled once and reused by every test.
#pragma once

#include "cabecalhos_precompilados.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
