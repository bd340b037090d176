// Owner of the tests' precompiled header: every test reuses what this target compiles.
#include "cabecalhos_precompilados_testes.h"
