#pragma once
// A table copy or restore set up as the backup screen sets it: the logged-in server, database
// and login, the program's file prefix, the archive and (when given) the working folder.

#include "backup/cimport_export_xml.h"
#include "util/sessao.h"

#include <QString>

namespace apoio_backup {

inline void configura(CImportExportXML &x, const QString &zip, const QString &pasta)
{
    const EstadoLogin &l = EstadoLogin::actual();
    x.setSQLServer(l.ServidorActual);
    x.setSQLDataBase(l.BaseDadosActual);
    x.setSQLuID(l.UtilizadorActual);
    x.setXMLPrefixFileName("Zelvani");
    x.setEventRespondOcur(1000);
    x.setZipFilename(zip);
    if (!pasta.isEmpty())
        x.setPastaTrabalho(pasta);
}

} // namespace apoio_backup
