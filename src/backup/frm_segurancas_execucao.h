#pragma once
// What one run of frmSegurancas carries from its start to its log entry.

#include "backup/frm_segurancas.h"
#include "backup/log_segurancas_dados.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <memory>

struct frmSegurancas::Execucao {
    QString destino;                       // the chosen folder + "/"
    std::unique_ptr<QTemporaryDir> pasta;  // the run's own folder
    QString arquivo;                       // the archive's name
    QList<RegistoLogSegurancas> guardados; // the log as it stood before a restore
    QString loginEntrada;                  // the login that holds the presence
};
