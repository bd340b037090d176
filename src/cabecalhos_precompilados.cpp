// Owner of the shared precompiled header: the libraries reuse what this target compiles.
#include "cabecalhos_precompilados.h"
