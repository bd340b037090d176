#pragma once
// What one run of frmSegurancas carries from its start to its log entry.

#include "backup/frm_segurancas.h"
#include "backup/log_segurancas_dados.h"
#include "completa/empresa_completa.h"
#include "completa/reposicao_completa.h"
#include "services/ligacao.h"
#include "services/mervo.h"
#include "util/ponteiro.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

struct frmSegurancas::Execucao {
    QString destino;                       // the chosen folder + "/"
    std::unique_ptr<QTemporaryDir> pasta;  // the run's own folder
    QString arquivo;                       // the archive's name
    QList<RegistoLogSegurancas> guardados; // the log as it stood before a restore
    QString loginEntrada;                  // the login that holds the presence
};

// A whole restore under way: the run, the archive it reads, the server's connection that holds the
// run's lock, the busy cursor. All of it goes when the restore's end has been told.
struct frmSegurancas::ReposicaoEmCurso {
    Execucao execucao;
    std::unique_ptr<EmpresaCompleta::ArquivoCopia> arquivo;
    Ligacao servidor;
    bool aberta = false;
    std::optional<Ponteiro::Ocupado> ocupado;
    std::unique_ptr<EmpresaCompleta::ReposicaoCompleta> reposicao;

    ReposicaoEmCurso() = default;
    ReposicaoEmCurso(const ReposicaoEmCurso &) = delete;
    ReposicaoEmCurso &operator=(const ReposicaoEmCurso &) = delete;
    // The restore (and its threads) before the connection it was given.
    ~ReposicaoEmCurso()
    {
        reposicao.reset();
        if (aberta)
            Mervo::Fecha_Conneccao(servidor);
    }
};
