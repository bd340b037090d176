// The .xlsx side of the sheet reader: the archive through libzip, each part streamed into
// QXmlStreamReader so that no part is held whole, only columns 1-26 kept.
#include "movements/leitor_folha.h"

#include "util/runtime_error.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

#include <zip.h>

#include <vector>

namespace {

// A workbook part larger than this is refused unread (a zip bomb would otherwise fill memory).
constexpr zip_uint64_t TamanhoMaximoParte = zip_uint64_t(256) << 20;
constexpr int UltimaLinhaFolha = 1048576;

struct Arquivo {
    zip_t *z = nullptr;
    ~Arquivo()
    {
        if (z)
            zip_discard(z);
    }
};

struct Entrada {
    zip_file_t *f = nullptr;
    ~Entrada()
    {
        if (f)
            zip_fclose(f);
    }
};

[[noreturn]] void danificado(const QString &detalhe)
{
    throw RuntimeError(ErroNumero::ArgumentoInvalido, LeitorFolha::erroDanificado(detalhe));
}

// Streams part `nome` through a reader, handing every token to `fn`. False when the archive
// has no such part.
template <typename Fn>
bool percorre(zip_t *z, const QString &nome, Fn &&fn)
{
    const QByteArray n = nome.toUtf8();
    const zip_int64_t indice = zip_name_locate(z, n.constData(), 0);
    if (indice < 0)
        return false;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, zip_uint64_t(indice), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)
        && st.size > TamanhoMaximoParte)
        danificado(QStringLiteral("a parte %1 é demasiado grande.").arg(nome));
    Entrada e;
    e.f = zip_fopen_index(z, zip_uint64_t(indice), 0);
    if (!e.f)
        danificado(QStringLiteral("não foi possível ler a parte %1 (%2).")
                       .arg(nome, QString::fromLocal8Bit(zip_strerror(z))));

    QXmlStreamReader x;
    std::vector<char> buf(1 << 16);
    zip_uint64_t lidos = 0;
    bool fim = false;
    for (;;) {
        if (!fim) {
            const zip_int64_t k = zip_fread(e.f, buf.data(), buf.size());
            if (k < 0)
                danificado(QStringLiteral("não foi possível ler a parte %1 (%2).")
                               .arg(nome, QString::fromLocal8Bit(zip_file_strerror(e.f))));
            lidos += zip_uint64_t(k);
            if (lidos > TamanhoMaximoParte)
                danificado(QStringLiteral("a parte %1 é demasiado grande.").arg(nome));
            if (k == 0)
                fim = true;
            else
                x.addData(QByteArray(buf.data(), qsizetype(k)));
        }
        for (;;) {
            const QXmlStreamReader::TokenType t = x.readNext();
            if (x.hasError()) {
                if (x.error() == QXmlStreamReader::PrematureEndOfDocumentError && !fim)
                    break;
                danificado(QStringLiteral("a parte %1 não é XML válido (%2).").arg(nome, x.errorString()));
            }
            // No workbook part declares a DTD; one here can only be an entity trick.
            if (t == QXmlStreamReader::DTD)
                danificado(QStringLiteral("a parte %1 contém uma declaração DTD.").arg(nome));
            if (t == QXmlStreamReader::EndDocument)
                return true;
            fn(x);
        }
    }
}

// "xl/" + a target relative to the workbook, or the archive path of an absolute one.
QString alvo(const QString &target)
{
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target.mid(1));
    return QDir::cleanPath(QStringLiteral("xl/") + target);
}

bool terminaEm(const QString &tipo, QStringView fim)
{
    return tipo.endsWith(fim);
}

// Whether a number format code shows a date or time: d, m, y, h or s outside quoted text,
// brackets ([Red], [$-409], [h]) and escaped or fill characters.
bool codigoDeData(QStringView codigo)
{
    for (qsizetype i = 0; i < codigo.size(); ++i) {
        const QChar c = codigo.at(i);
        if (c == u'"') {
            const qsizetype f = codigo.indexOf(u'"', i + 1);
            if (f < 0)
                return false;
            i = f;
        } else if (c == u'[') {
            const qsizetype f = codigo.indexOf(u']', i + 1);
            if (f < 0)
                return false;
            i = f;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else {
            switch (c.toLower().unicode()) {
            case u'd':
            case u'm':
            case u'y':
            case u'h':
            case u's': return true;
            default: break;
            }
        }
    }
    return false;
}

bool idDeData(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// "AB12" -> column 28, row 12; false when it is no cell reference.
bool referencia(QStringView r, int &coluna, int &linha)
{
    qsizetype i = 0;
    qint64 c = 0;
    while (i < r.size() && r.at(i).isLetter() && r.at(i).unicode() < 128) {
        c = c * 26 + (r.at(i).toUpper().unicode() - u'A' + 1);
        if (c > 16384)
            return false;
        ++i;
    }
    if (i == 0 || i == r.size())
        return false;
    bool ok = false;
    const int l = r.sliced(i).toInt(&ok);
    if (!ok || l < 1 || l > UltimaLinhaFolha)
        return false;
    coluna = int(c);
    linha = l;
    return true;
}

struct Livro {
    QString folha;
    QString partilhadas;
    QString estilos;
    bool sistema1904 = false;
};

Livro livro(zip_t *z)
{
    Livro r;
    QStringList idsFolhas;
    const bool temLivro = percorre(z, QStringLiteral("xl/workbook.xml"), [&](QXmlStreamReader &x) {
        if (!x.isStartElement())
            return;
        if (x.name() == u"workbookPr") {
            const QStringView d = x.attributes().value(QStringLiteral("date1904"));
            r.sistema1904 = d == u"1" || d == u"true";
        } else if (x.name() == u"sheet") {
            for (const QXmlStreamAttribute &a : x.attributes())
                if (a.name() == u"id" && !a.namespaceUri().isEmpty())
                    idsFolhas << a.value().toString();
        }
    });
    if (!temLivro)
        throw RuntimeError(ErroNumero::ArgumentoInvalido, LeitorFolha::erroNaoLivro());

    QHash<QString, QString> folhas;
    percorre(z, QStringLiteral("xl/_rels/workbook.xml.rels"), [&](QXmlStreamReader &x) {
        if (!x.isStartElement() || x.name() != u"Relationship")
            return;
        const QXmlStreamAttributes a = x.attributes();
        if (a.value(QStringLiteral("TargetMode")) == u"External")
            return;
        const QString tipo = a.value(QStringLiteral("Type")).toString();
        const QString destino = alvo(a.value(QStringLiteral("Target")).toString());
        if (terminaEm(tipo, u"/worksheet"))
            folhas.insert(a.value(QStringLiteral("Id")).toString(), destino);
        else if (terminaEm(tipo, u"/sharedStrings"))
            r.partilhadas = destino;
        else if (terminaEm(tipo, u"/styles"))
            r.estilos = destino;
    });
    // Chart sheets are in the list too: the first sheet that is a worksheet.
    for (const QString &id : idsFolhas)
        if (folhas.contains(id)) {
            r.folha = folhas.value(id);
            break;
        }
    if (r.folha.isEmpty())
        throw RuntimeError(ErroNumero::ArgumentoInvalido, LeitorFolha::erroNaoLivro());
    return r;
}

// The texts of the shared-string table: the runs of each item joined, phonetic runs left out.
std::vector<QString> partilhadas(zip_t *z, const QString &parte)
{
    std::vector<QString> r;
    if (parte.isEmpty())
        return r;
    QString actual;
    bool emItem = false;
    bool emTexto = false;
    int fonetica = 0;
    percorre(z, parte, [&](QXmlStreamReader &x) {
        switch (x.tokenType()) {
        case QXmlStreamReader::StartElement:
            if (x.name() == u"si") {
                emItem = true;
                actual.clear();
            } else if (x.name() == u"rPh") {
                ++fonetica;
            } else if (x.name() == u"t") {
                emTexto = emItem && fonetica == 0;
            }
            break;
        case QXmlStreamReader::EndElement:
            if (x.name() == u"si") {
                r.push_back(actual);
                emItem = false;
            } else if (x.name() == u"rPh") {
                --fonetica;
            } else if (x.name() == u"t") {
                emTexto = false;
            }
            break;
        case QXmlStreamReader::Characters:
            if (emTexto)
                actual += x.text();
            break;
        default: break;
        }
    });
    return r;
}

// Per cell style (index of cellXfs): whether its number format shows a date or time.
std::vector<bool> estilosData(zip_t *z, const QString &parte)
{
    std::vector<bool> r;
    if (parte.isEmpty())
        return r;
    QHash<int, bool> formatos;
    bool emXfs = false;
    percorre(z, parte, [&](QXmlStreamReader &x) {
        if (x.isStartElement()) {
            const QXmlStreamAttributes a = x.attributes();
            if (x.name() == u"numFmt")
                formatos.insert(a.value(QStringLiteral("numFmtId")).toInt(),
                                codigoDeData(a.value(QStringLiteral("formatCode"))));
            else if (x.name() == u"cellXfs")
                emXfs = true;
            else if (emXfs && x.name() == u"xf") {
                const int id = a.value(QStringLiteral("numFmtId")).toInt();
                r.push_back(idDeData(id) || formatos.value(id, false));
            }
        } else if (x.isEndElement() && x.name() == u"cellXfs") {
            emXfs = false;
        }
    });
    return r;
}

QString textoIso(const QString &v)
{
    if (v.contains(u'T')) {
        const QDateTime dt = QDateTime::fromString(v.left(19), Qt::ISODate);
        if (dt.isValid())
            return LeitorFolha::textoDataHora(dt.date(), dt.time());
    }
    const QDate d = QDate::fromString(v.left(10), Qt::ISODate);
    if (d.isValid())
        return LeitorFolha::textoDataHora(d, QTime(0, 0));
    const QTime h = QTime::fromString(v.left(8), Qt::ISODate);
    if (h.isValid())
        return LeitorFolha::textoDataHora(QDate(), h);
    return v;
}

} // namespace

void LeitorFolha::leXlsx(const QString &caminho)
{
    Arquivo a;
    int erro = 0;
    a.z = zip_open(QFile::encodeName(caminho).constData(), ZIP_RDONLY, &erro);
    if (!a.z) {
        zip_error_t e;
        zip_error_init_with_code(&e, erro);
        const QString detalhe = QString::fromLocal8Bit(zip_error_strerror(&e));
        zip_error_fini(&e);
        if (erro == ZIP_ER_OPEN || erro == ZIP_ER_READ)
            throw RuntimeError(ErroNumero::FicheiroNaoEncontrado, erroAbrir());
        danificado(detalhe);
    }

    const Livro l = livro(a.z);
    const std::vector<QString> textos = partilhadas(a.z, l.partilhadas);
    const std::vector<bool> datas = estilosData(a.z, l.estilos);

    int linha = 0;
    int coluna = 0;
    int estilo = 0;
    QString tipo;
    QString valor;
    bool emCelula = false;
    bool emValor = false;
    bool emTextoInline = false;
    int fonetica = 0;
    auto fechaCelula = [&] {
        if (coluna > Colunas) {
            marcaLinha(linha);
            return;
        }
        QString t;
        if (tipo == u"s") {
            bool ok = false;
            const qsizetype i = valor.trimmed().toLongLong(&ok);
            if (!ok || i < 0 || std::size_t(i) >= textos.size())
                danificado(QStringLiteral("a célula da linha %1, coluna %2 refere um texto que não existe.")
                               .arg(linha)
                               .arg(coluna));
            t = textos[std::size_t(i)];
        } else if (tipo == u"inlineStr" || tipo == u"str" || tipo == u"e") {
            t = valor;
        } else if (tipo == u"b") {
            if (!valor.isEmpty())
                t = valor.trimmed() == u"1" ? QStringLiteral("True") : QStringLiteral("False");
        } else if (tipo == u"d") {
            t = textoIso(valor.trimmed());
        } else if (tipo.isEmpty() || tipo == u"n") {
            if (!valor.trimmed().isEmpty()) {
                bool ok = false;
                const double n = valor.trimmed().toDouble(&ok);
                if (!ok)
                    t = valor;
                else if (estilo >= 0 && std::size_t(estilo) < datas.size() && datas[std::size_t(estilo)])
                    t = textoSerial(n, l.sistema1904);
                else
                    t = textoNumero(n);
            }
        } else {
            t = valor; // a type this reader does not know: its value as written
        }
        guarda(linha, coluna, std::move(t));
    };

    const bool temFolha = percorre(a.z, l.folha, [&](QXmlStreamReader &x) {
        switch (x.tokenType()) {
        case QXmlStreamReader::StartElement: {
            const QStringView nome = x.name();
            if (nome == u"row") {
                const QStringView r = x.attributes().value(QStringLiteral("r"));
                bool ok = false;
                const int n = r.toInt(&ok);
                if (!r.isEmpty() && (!ok || n < 1 || n > UltimaLinhaFolha))
                    danificado(QStringLiteral("número de linha inválido (%1).").arg(r));
                linha = r.isEmpty() ? linha + 1 : n;
                coluna = 0;
            } else if (nome == u"c") {
                const QXmlStreamAttributes at = x.attributes();
                const QStringView r = at.value(QStringLiteral("r"));
                int c = 0;
                int l2 = 0;
                if (!r.isEmpty() && referencia(r, c, l2)) {
                    coluna = c;
                    linha = l2;
                } else {
                    if (!r.isEmpty())
                        danificado(QStringLiteral("referência de célula inválida (%1).").arg(r));
                    ++coluna;
                    if (linha == 0)
                        linha = 1;
                }
                tipo = at.value(QStringLiteral("t")).toString();
                estilo = at.hasAttribute(QStringLiteral("s")) ? at.value(QStringLiteral("s")).toInt() : 0;
                valor.clear();
                emCelula = true;
            } else if (emCelula && nome == u"v") {
                emValor = true;
            } else if (emCelula && nome == u"rPh") {
                ++fonetica;
            } else if (emCelula && nome == u"t") {
                emTextoInline = fonetica == 0;
            }
            break;
        }
        case QXmlStreamReader::EndElement: {
            const QStringView nome = x.name();
            if (nome == u"c" && emCelula) {
                emCelula = false;
                fechaCelula();
            } else if (nome == u"v") {
                emValor = false;
            } else if (nome == u"rPh") {
                --fonetica;
            } else if (nome == u"t") {
                emTextoInline = false;
            }
            break;
        }
        case QXmlStreamReader::Characters:
            if (emValor || emTextoInline)
                valor += x.text();
            break;
        default: break;
        }
    });
    if (!temFolha)
        danificado(QStringLiteral("falta a folha %1.").arg(l.folha));
}
