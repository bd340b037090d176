#pragma once
// A file of a table copy that could not be written: the system's cause kept beside the message,
// so that a run can tell its work folder full in its own words (PastaExecucao::causaFalha).

#include "util/erros_numeros.h"
#include "util/pastas_utilizador.h"
#include "util/runtime_error.h"

class FalhaEscrita final : public RuntimeError {
public:
    // "Não foi possível gravar o ficheiro "<caminho>": <cause>." from `origem` (the writer).
    FalhaEscrita(const QString &caminho, int erroSistema, const QString &origem)
        : RuntimeError(ErroNumero::ConteudoNaoSuportadoCom, PastasUtilizador::falhaEscrita(caminho, erroSistema), origem),
          m_caminho(caminho), m_erroSistema(erroSistema)
    {
    }

    const QString &caminho() const { return m_caminho; }
    // The errno of the failed call; 0 when it was lost on the way.
    int erroSistema() const { return m_erroSistema; }

private:
    QString m_caminho;
    int m_erroSistema;
};
