// Files between disk and the long columns of the database, and two file-name helpers.
#include "util/ediv.h"

#include "util/campos_longos.h"
#include "util/erros_numeros.h"
#include "util/prompter.h"

#include <QSqlField>

namespace {

// " WHERE <filter>" when the filter holds more than blanks.
FragmentoSql filtro(const FragmentoSql &where)
{
    // The leading blank matters, because the result is glued between the table name and ORDER BY
    // in GetFileFromTable.
    if (where.emBranco())
        return FragmentoSql();
    return FragmentoSql(QStringLiteral(" WHERE ")) + where;
}

// Shows a caught error under the name of the procedure that caught it; the callers then return
// false instead of letting the RuntimeError out.
void reportar(const char *procedimento, const ErrorInfo &erro)
{
    Prompter::actual().alertError(QStringLiteral("EDIV"), QString::fromLatin1(procedimento), 0, erro.number,
                                  erro.description, &erro);
}

} // namespace

bool EDiv::BlobToFile(const QSqlField &fld, const QString &FName, qint64 FieldSize, qint64 Threshold)
{
    // Whole values: the size and the threshold of the chunked transfer have nothing to decide.
    Q_UNUSED(FieldSize);
    Q_UNUSED(Threshold);
    return CamposLongos::escreverFicheiro(FName, CamposLongos::paraDisco(fld.value(), CamposLongos::tipo(fld.metaType())));
}

// A column type that holds no files gives an invalid QVariant before the disk is touched.
// AddFileToTable refuses such columns earlier, so that value does not reach its update.
QVariant EDiv::FileToBlob(const QString &FName, QMetaType tipoCampo, qint64 Threshold)
{
    Q_UNUSED(Threshold);
    const CamposLongos::Tipo tipo = CamposLongos::tipo(tipoCampo);
    if (tipo == CamposLongos::Tipo::Outro)
        return QVariant();
    return CamposLongos::deDisco(CamposLongos::lerFicheiro(FName), tipo);
}

// Meant for a bare name, not a path, since the path separators are replaced too: "C:\x" becomes "C
// x". One blank per character keeps the length.
QString EDiv::CheckFileName(const QString &FileName)
{
    QString r = FileName;
    for (QChar &c : r)
        if (QStringView(u"\\/:*?<>|\"").contains(c))
            c = u' ';
    return r;
}

void EDiv::DeleteTempFile(const QString &FileName)
{
    CamposLongos::removerFicheiro(FileName);
}

bool EDiv::AddFileToTable(const QString &FilePath, const QSqlDatabase &ConnDB, const QString &Table,
                          const QString &Field, const FragmentoSql &WhereClause)
{
    try {
        // The column type is asked first because it decides how the bytes of the file are
        // converted.
        const QMetaType tipo = CamposLongos::tipoDaColuna(ConnDB, Table, Field);
        if (CamposLongos::tipo(tipo) == CamposLongos::Tipo::Outro)
            throw RuntimeError(ErroNumero::ConteudoNaoSuportado,
                               QStringLiteral("A coluna não guarda ficheiros: ") + Field);
        const QVariant valor = FileToBlob(FilePath, tipo);
        // A filter that matches no row returns false without a message; only a RuntimeError is
        // reported.
        return CamposLongos::executar(ConnDB, CamposLongos::actualizaPrimeira(Table, Field, valor, WhereClause)) > 0;
    } catch (const RuntimeError &e) {
        reportar("AddFileToTable", e.info());
        return false;
    }
}

bool EDiv::GetFileFromTable(const QString &FilePath, const QSqlDatabase &ConnDB, const QString &Table,
                            const QString &Field, const FragmentoSql &WhereClause)
{
    try {
        // The old file goes before the row is read, so when no row matches, no earlier content is
        // left at FilePath to be taken for the result.
        if (!CamposLongos::removerFicheiro(FilePath))
            throw RuntimeError(ErroNumero::AcessoNegadoFicheiro,
                               QStringLiteral("Não foi possível substituir o ficheiro: ") + FilePath);
        // Table and Field enter the text as they stand and must be valid SQL names. The table also
        // needs a numregisto column, which settles the row taken when several match.
        const FragmentoSql sql = FragmentoSql(QStringLiteral("SELECT ") + Field + QStringLiteral(" FROM ") + Table)
                                 + filtro(WhereClause) + FragmentoSql(QStringLiteral(" ORDER BY numregisto LIMIT 1"));
        const std::optional<CamposLongos::Lido> lido = CamposLongos::lerPrimeiro(ConnDB, sql);
        if (!lido)
            return false;
        ErrorInfo erro;
        // The write reports its failure through erro; throwing it sends it through the same
        // message as the other errors.
        if (!CamposLongos::escreverFicheiro(
                FilePath, CamposLongos::paraDisco(lido->valor, CamposLongos::tipo(lido->tipo)), &erro))
            throw RuntimeError(erro);
        return true;
    } catch (const RuntimeError &e) {
        reportar("GetFileFromTable", e.info());
        return false;
    }
}
