#include "util/campos_longos.h"

#include "util/cp1252.h"
#include "util/erros_numeros.h"
#include "util/transaccao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <string>

namespace CamposLongos {

namespace {

ErrorInfo erroDeFicheiro(const QFileDevice &f, const QString &caminho)
{
    qint32 numero = ErroNumero::AcessoNegadoFicheiro;
    const QFileInfo info(caminho);
    if (f.error() == QFileDevice::OpenError && !info.exists())
        numero = info.dir().exists() ? ErroNumero::FicheiroNaoEncontrado : ErroNumero::CaminhoInvalido;
    return ErrorInfo{numero, QStringLiteral("Zelvani"), f.errorString() + QStringLiteral(": ") + caminho};
}

} // namespace

Tipo tipo(QMetaType tipoDoCampo)
{
    switch (tipoDoCampo.id()) {
    case QMetaType::QString:
        return Tipo::Texto;
    case QMetaType::QByteArray:
        return Tipo::Bytes;
    default:
        return Tipo::Outro;
    }
}

QMetaType tipoDaColuna(const QSqlDatabase &db, const QString &tabela, const QString &campo)
{
    QSqlQuery q(db);
    if (!executaIsolado(q, db, QStringLiteral("SELECT ") + campo + QStringLiteral(" FROM ") + tabela
                                   + QStringLiteral(" LIMIT 0")))
        throw RuntimeError(ErroBaseDados(q.lastError()));
    return q.record().field(0).metaType();
}

QByteArray paraDisco(const QVariant &valor, Tipo tipo)
{
    if (valor.isNull())
        return QByteArray();
    switch (tipo) {
    case Tipo::Texto: {
        const QString t = valor.toString();
        const std::string bytes = cp1252::codificar(
            std::u16string(reinterpret_cast<const char16_t *>(t.utf16()), static_cast<std::size_t>(t.size())));
        return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    case Tipo::Bytes:
        return valor.toByteArray();
    case Tipo::Outro:
        break;
    }
    return QByteArray();
}

QVariant deDisco(const QByteArray &bytes, Tipo tipo)
{
    switch (tipo) {
    case Tipo::Texto: {
        const std::u16string t = cp1252::descodificar(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        return QString(reinterpret_cast<const QChar *>(t.data()), static_cast<qsizetype>(t.size()));
    }
    case Tipo::Bytes:
        return bytes;
    case Tipo::Outro:
        break;
    }
    return QVariant();
}

bool removerFicheiro(const QString &caminho)
{
    const QFileInfo info(caminho);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (info.isDir())
        return false;
    if (!info.isSymLink())
        QFile::setPermissions(caminho, QFile::permissions(caminho) | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    return QFile::remove(caminho);
}

bool escreverFicheiro(const QString &caminho, const QByteArray &bytes, ErrorInfo *erro)
{
    if (!removerFicheiro(caminho)) {
        if (erro)
            *erro = ErrorInfo{ErroNumero::AcessoNegadoFicheiro, QStringLiteral("Zelvani"),
                              QStringLiteral("Não foi possível substituir o ficheiro: ") + caminho};
        return false;
    }
    QSaveFile f(caminho);
    f.setDirectWriteFallback(false);
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit())
        return true;
    if (erro)
        *erro = erroDeFicheiro(f, caminho);
    f.cancelWriting();
    return false;
}

QByteArray lerFicheiro(const QString &caminho)
{
    QFile f(caminho);
    if (QFileInfo(caminho).isDir() || !f.open(QIODevice::ReadOnly))
        throw RuntimeError(erroDeFicheiro(f, caminho));
    const qint64 tamanho = f.size();
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError || (tamanho > 0 && bytes.size() != tamanho))
        throw RuntimeError(erroDeFicheiro(f, caminho));
    return bytes;
}

} // namespace CamposLongos
