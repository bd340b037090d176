// Files kept in database columns, opening files with the desktop's program, and path texts.
#include "services/mervo.h"

#include "services/import_export_files_db.h"
#include "util/abridor.h"
#include "util/campos_longos.h"
#include "util/ediv.h"
#include "util/erros_numeros.h"
#include "util/prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlField>
#include <QTemporaryDir>

namespace {

// The row of a file: by its number, or the first one.
FragmentoSql linha(const QString &tabela, qint32 numRegisto)
{
    // A number of zero or less falls back to the lowest numregisto. On an empty table min() is
    // null, the comparison matches nothing, and the caller simply finds no row.
    if (numRegisto > 0)
        return FragmentoSql(QStringLiteral("numregisto = ?"), {numRegisto});
    return FragmentoSql(QStringLiteral("numregisto = (SELECT min(numregisto) FROM ") + tabela + u')');
}

// Position of the last separator: an empty one is either "/" or "\"; a longer one never matches.
qsizetype ultimoSeparador(const QString &caminho, const QString &separador)
{
    // When neither separator occurs both searches give -1, and so does the maximum. In
    // "C:\a/b.txt" the backslash is at 2 and the slash at 4, so the result is 4.
    if (separador.isEmpty())
        return std::max(caminho.lastIndexOf(u'/'), caminho.lastIndexOf(u'\\'));
    if (separador.size() != 1)
        return -1;
    return caminho.lastIndexOf(separador.at(0));
}

} // namespace

bool Mervo::FicheiroSqlToDisk(const QString &strFicheiroNome, const QString &strFicheiroCaminho,
                              const QString &strTabela, const QString &strNomeCampo, qint32 lngNumRegisto)
{
    Q_UNUSED(strFicheiroNome);
    // The old file goes before the database is read, so a false return for a missing row or empty
    // content leaves no stale copy at that path. A failed removal throws instead of returning
    // false.
    if (!CamposLongos::removerFicheiro(strFicheiroCaminho))
        throw RuntimeError(ErroNumero::AcessoNegadoFicheiro,
                           QStringLiteral("Não foi possível substituir o ficheiro: ") + strFicheiroCaminho);

    const std::optional<CamposLongos::Lido> lido = CamposLongos::lerPrimeiro(
        Ligacao::geral().bd(), FragmentoSql(QStringLiteral("SELECT ") + strNomeCampo + QStringLiteral(" FROM ")
                                            + strTabela + QStringLiteral(" WHERE "))
                                   + linha(strTabela, lngNumRegisto));
    // A missing row and a value that turns into zero bytes are treated alike: nothing is written.
    if (!lido || CamposLongos::paraDisco(lido->valor, CamposLongos::tipo(lido->tipo)).isEmpty())
        return false;
    QSqlField campo(strNomeCampo, lido->tipo);
    campo.setValue(lido->valor);
    return EDiv::BlobToFile(campo, strFicheiroCaminho);
}

bool Mervo::FicheiroDiskToSql(const QString &strFicheiroNome, const QString &strFicheiroCaminho,
                              const QString &strTabela, const QString &strNomeCampo, qint32 lngNumRegisto)
{
    Q_UNUSED(strFicheiroNome);
    if (EDiv::TrimBrancos(strFicheiroCaminho).isEmpty())
        return false;

    const QSqlDatabase db = Ligacao::geral().bd();
    // The column's type is looked up before the file is read: it rejects columns that cannot hold
    // a file, and it tells FileToBlob which kind of value to build.
    const QMetaType tipo = CamposLongos::tipoDaColuna(db, strTabela, strNomeCampo);
    if (CamposLongos::tipo(tipo) == CamposLongos::Tipo::Outro)
        throw RuntimeError(ErroNumero::ConteudoNaoSuportado, QStringLiteral("A coluna não guarda ficheiros: ")
                                                                 + strNomeCampo);
    const QVariant valor = EDiv::FileToBlob(strFicheiroCaminho, tipo);

    // The content's placeholder stands before the row's, so the fragments must be joined in this
    // order. This is an update only: when no row matches, none is inserted.
    return CamposLongos::executar(db, FragmentoSql(QStringLiteral("UPDATE ") + strTabela + QStringLiteral(" SET ")
                                                      + strNomeCampo + QStringLiteral(" = ? WHERE "),
                                                  {valor})
                                         + linha(strTabela, lngNumRegisto))
           > 0;
}

void Mervo::AbrirFicheiro(QWidget *Formmy, bool &blnVaiBaseDados, const QString &strFicheiroNome,
                          const QString &strFicheiroCaminho, const QString &strTabela, const QString &strNomeCampo,
                          qint32 lngNumRegisto)
{
    // This argument is purely an output: whatever the caller put in it is overwritten. Without a
    // positive number the file at strFicheiroCaminho is opened directly.
    blnVaiBaseDados = lngNumRegisto > 0;
    QString ficheiro = strFicheiroCaminho;
    if (blnVaiBaseDados) {
        // A new folder for each call keeps two files of the same name apart. Until it joins
        // m_pastasAbertas this pointer is its only owner, so a failed export removes the folder as
        // the exception leaves.
        auto pasta = std::make_shared<QTemporaryDir>();
        if (!pasta->isValid())
            throw RuntimeError(ErroNumero::CaminhoInvalido, pasta->errorString());
        cImportExportFilesDB().ExportFile(Ligacao::geral(), strTabela, strNomeCampo,
                                          FragmentoSql(QStringLiteral(" numregisto = ?"), {lngNumRegisto}),
                                          pasta->path());
        // The export received only the folder, so the path is rebuilt here; the name it writes
        // must equal strFicheiroNome for the viewer to find the file.
        ficheiro = QDir(pasta->path()).filePath(strFicheiroNome);
        // The viewer may still read it after this call: the folder stays until the program ends.
        m_pastasAbertas << pasta;
        // The copy is made read-only because nothing here writes it back to the column: changes
        // saved into it would be lost.
        if (QFileInfo(ficheiro).isFile())
            QFile::setPermissions(ficheiro, QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadGroup
                                                | QFileDevice::ReadOther);
    }
    Abridor::actual().abrirFicheiro(ficheiro, Formmy);
}

bool Mervo::Cria_Directorio(const QString &strCaminho_Directorio)
{
    // exists() follows links and is false for one whose target is gone, hence the separate
    // isSymLink() test. An existing folder also gives false, and mkdir creates only the last
    // level, so the parent must already be there.
    const QFileInfo info(strCaminho_Directorio);
    if (strCaminho_Directorio.isEmpty() || info.exists() || info.isSymLink())
        return false;
    return QDir().mkdir(strCaminho_Directorio);
}

QString Mervo::Nome_do_Ficheiro_str(const QString &strCaminhoCompleto)
{
    if (EDiv::TrimBrancos(strCaminhoCompleto).isEmpty())
        return strCaminhoCompleto;
    // With no separator the position is -1, and mid(0) returns the whole text. For "C:\docs\a.txt"
    // the last separator is at 7, so mid(8) gives "a.txt".
    return strCaminhoCompleto.mid(ultimoSeparador(strCaminhoCompleto, QString()) + 1);
}

// Gives the last part of the path, not the path of its folder: "C:\Dados\Porto" yields "Porto",
// and a path ending in the separator yields an empty text.
QString Mervo::Directorio_Actual(const QString &strCaminho_Completo, const QString &strSeparador_)
{
    if (EDiv::TrimBrancos(strCaminho_Completo).isEmpty())
        return QString();
    return strCaminho_Completo.mid(ultimoSeparador(strCaminho_Completo, strSeparador_) + 1);
}

QString Mervo::Directorio_Completo(const QString &strCaminho_Completo, const QString &strSeparador_)
{
    if (EDiv::TrimBrancos(strCaminho_Completo).isEmpty())
        return QString();
    // The separator stays in the result: "/tmp/a.txt" has its last one at 4, and left(5) gives
    // "/tmp/". Without any separator the result is empty, where Directorio_Actual returns the
    // whole text.
    const qsizetype pos = ultimoSeparador(strCaminho_Completo, strSeparador_);
    return pos < 0 ? QString() : strCaminho_Completo.left(pos + 1);
}

bool Mervo::TXT_GravarFicheiro(const QString &strDirectorio, const QString &strNomeFicheiro,
                               const QString &strConteudoTXT)
{
    ErrorInfo erro;
    // A failed write is reported to the user from the details gathered in erro and then returned
    // as false, so the caller need not show a message of its own.
    if (CamposLongos::escreverFicheiro(strDirectorio + u'/' + strNomeFicheiro,
                                       CamposLongos::paraDisco(strConteudoTXT, CamposLongos::Tipo::Texto), &erro))
        return true;
    Prompter::actual().alertError(QStringLiteral("TXT_GravarFicheiro"), QString(), 0, erro.number, erro.description,
                                  &erro);
    return false;
}
