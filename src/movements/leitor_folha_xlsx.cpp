// The .xlsx side of the sheet reader: the archive through libzip, each part streamed through
// ParteXml so that no part is held whole. The sheet is read before the shared texts, so that of
// these only the ones its kept cells show are kept.
#include "movements/leitor_folha.h"
#include "movements/leitor_folha_xml.h"

#include "util/runtime_error.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// What a workbook's parts may inflate to in all: this much, or this many times the file's size
// when that is more. Ordinary workbooks inflate to a fifth of either or less.
constexpr quint64 OrcamentoMinimo = quint64(48) << 20;
constexpr quint64 RazaoMaxima = 48;
// UTF-8 bytes past which a text surely has more than 32,767 characters (a UTF-16 unit takes at
// most 3 bytes).
constexpr std::size_t BytesMaximos = 3 * std::size_t(LeitorFolha::MaximoCaracteres);
// Values up to this size are converted once and looked up by their bytes afterwards.
constexpr std::size_t ValorCurto = 256;

[[noreturn]] void danificado(const QString &detalhe) { throw LeitorFolha::Danificado(detalhe); }

[[noreturn]] void recusa(const QString &mensagem)
{
    throw RuntimeError(ErroNumero::ArgumentoInvalido, mensagem);
}

QString deUtf8Validado(std::string_view v)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString r = utf8(QByteArrayView(v.data(), qsizetype(v.size())));
    if (utf8.hasError())
        danificado(QStringLiteral("contém texto que não é UTF-8 válido."));
    return r;
}

// Texts of a sheet are mostly plain ASCII, which converts several times faster as Latin-1.
QString deUtf8(std::string_view v)
{
    std::size_t i = 0;
    for (; i + 8 <= v.size(); i += 8) {
        quint64 w;
        std::memcpy(&w, v.data() + i, 8);
        if (w & 0x8080808080808080ull)
            return deUtf8Validado(v);
    }
    for (; i < v.size(); ++i)
        if (static_cast<unsigned char>(v[i]) >= 0x80)
            return deUtf8Validado(v);
    return QString::fromLatin1(v.data(), qsizetype(v.size()));
}

// A whole number as written in an attribute or a value: blanks around, an optional sign.
bool inteiro(std::string_view v, qint64 &n)
{
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t' || v.front() == '\r' || v.front() == '\n'))
        v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r' || v.back() == '\n'))
        v.remove_suffix(1);
    const bool negativo = !v.empty() && v.front() == '-';
    if (!v.empty() && (v.front() == '-' || v.front() == '+'))
        v.remove_prefix(1);
    if (v.empty() || v.size() > 18)
        return false;
    n = 0;
    for (const char c : v) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    if (negativo)
        n = -n;
    return true;
}

// The number, or 0 when there is none, as a style or format number is read.
int inteiroOuZero(std::string_view v)
{
    qint64 n = 0;
    return inteiro(v, n) && n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max() ? int(n) : 0;
}

// Whether UTF-8 text has more UTF-16 units than a cell may hold.
bool excedeCaracteres(std::string_view s)
{
    if (s.size() <= std::size_t(LeitorFolha::MaximoCaracteres))
        return false;
    std::size_t unidades = 0;
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if ((b & 0xC0) != 0x80)
            unidades += b >= 0xF0 ? 2 : 1;
    }
    return unidades > std::size_t(LeitorFolha::MaximoCaracteres);
}

// "xl/" + a target relative to the workbook, or the archive path of an absolute one.
QString alvo(const QString &target)
{
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target.mid(1));
    return QDir::cleanPath(QStringLiteral("xl/") + target);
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

enum class Referencia { Certa, Invalida, LinhaAlem, ColunaAlem };

// "AB12" -> column 28, row 12.
Referencia referencia(std::string_view r, int &coluna, int &linha)
{
    std::size_t i = 0;
    qint64 c = 0;
    while (i < r.size() && ((r[i] >= 'A' && r[i] <= 'Z') || (r[i] >= 'a' && r[i] <= 'z'))) {
        if (c <= LeitorFolha::MaximoColunas)
            c = c * 26 + ((r[i] & ~0x20) - 'A' + 1);
        ++i;
    }
    if (i == 0 || i == r.size())
        return Referencia::Invalida;
    qint64 l = 0;
    for (std::size_t j = i; j < r.size(); ++j) {
        if (r[j] < '0' || r[j] > '9')
            return Referencia::Invalida;
        if (l <= LeitorFolha::MaximoLinhas)
            l = l * 10 + (r[j] - '0');
    }
    if (l < 1)
        return Referencia::Invalida;
    linha = int(std::min<qint64>(l, LeitorFolha::MaximoLinhas + 1));
    if (l > LeitorFolha::MaximoLinhas)
        return Referencia::LinhaAlem;
    if (c > LeitorFolha::MaximoColunas)
        return Referencia::ColunaAlem;
    coluna = int(c);
    return Referencia::Certa;
}

struct Livro {
    QString folha;
    QString partilhadas;
    QString estilos;
    bool sistema1904 = false;
};

Livro livro(zip_t *z, OrcamentoLeitura &orcamento)
{
    Livro r;
    QStringList idsFolhas;
    {
        ParteXml p(z, QStringLiteral("xl/workbook.xml"), orcamento);
        if (!p.existe())
            recusa(LeitorFolha::erroNaoLivro(orcamento.ficheiro()));
        for (ParteXml::Token t; (t = p.seguinte()) != ParteXml::Token::FimDocumento;) {
            if (t != ParteXml::Token::Inicio)
                continue;
            if (p.nome() == "workbookPr") {
                const std::string_view d = p.atributo("date1904");
                r.sistema1904 = d == "1" || d == "true";
            } else if (p.nome() == "sheet") {
                const std::string_view id = p.atributoPrefixado("id");
                if (!id.empty())
                    idsFolhas << deUtf8(id);
            }
        }
    }

    QHash<QString, QString> folhas;
    ParteXml p(z, QStringLiteral("xl/_rels/workbook.xml.rels"), orcamento);
    for (ParteXml::Token t; (t = p.seguinte()) != ParteXml::Token::FimDocumento;) {
        if (t != ParteXml::Token::Inicio || p.nome() != "Relationship")
            continue;
        if (p.atributo("TargetMode") == "External")
            continue;
        const QString tipo = deUtf8(p.atributo("Type"));
        const QString destino = alvo(deUtf8(p.atributo("Target")));
        if (tipo.endsWith(u"/worksheet"))
            folhas.insert(deUtf8(p.atributo("Id")), destino);
        else if (tipo.endsWith(u"/sharedStrings"))
            r.partilhadas = destino;
        else if (tipo.endsWith(u"/styles"))
            r.estilos = destino;
    }
    // Chart sheets are in the list too: the first sheet that is a worksheet.
    for (const QString &id : idsFolhas) {
        if (const auto f = folhas.constFind(id); f != folhas.cend()) {
            r.folha = f.value();
            break;
        }
    }
    if (r.folha.isEmpty())
        recusa(LeitorFolha::erroNaoLivro(orcamento.ficheiro()));
    return r;
}

// Per cell style (index of cellXfs): whether its number format shows a date or time.
std::vector<bool> estilosData(zip_t *z, const QString &parte, OrcamentoLeitura &orcamento)
{
    std::vector<bool> r;
    QHash<int, bool> formatos;
    bool emXfs = false;
    ParteXml p(z, parte, orcamento);
    for (ParteXml::Token t; (t = p.seguinte()) != ParteXml::Token::FimDocumento;) {
        if (t == ParteXml::Token::Inicio) {
            if (p.nome() == "numFmt") {
                const int id = inteiroOuZero(p.atributo("numFmtId"));
                formatos.insert(id, codigoDeData(deUtf8(p.atributo("formatCode"))));
            } else if (p.nome() == "cellXfs") {
                emXfs = true;
            } else if (emXfs && p.nome() == "xf") {
                const int id = inteiroOuZero(p.atributo("numFmtId"));
                r.push_back(idDeData(id) || formatos.value(id, false));
            }
        } else if (p.nome() == "cellXfs") {
            emXfs = false;
        }
    }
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

// The cell kinds by what their value becomes; the character is also the kind's mark in the
// look-up of values already converted.
enum class Tipo : char { Partilhado = 's', Texto = 't', Booleano = 'b', DataIso = 'i', Numero = 'n', NumeroData = 'd' };

Tipo tipoDe(std::string_view t)
{
    if (t == "s")
        return Tipo::Partilhado;
    if (t.empty() || t == "n")
        return Tipo::Numero;
    if (t == "b")
        return Tipo::Booleano;
    if (t == "d")
        return Tipo::DataIso;
    return Tipo::Texto; // inlineStr, str, e, and a kind this reader does not know: as written
}

QString textoCelula(Tipo tipo, const QString &valor, bool sistema1904)
{
    switch (tipo) {
    case Tipo::Booleano:
        if (valor.isEmpty())
            return QString();
        return valor.trimmed() == u"1" ? QStringLiteral("True") : QStringLiteral("False");
    case Tipo::DataIso: return textoIso(valor.trimmed());
    case Tipo::Numero:
    case Tipo::NumeroData: {
        const QString t = valor.trimmed();
        if (t.isEmpty())
            return QString();
        bool ok = false;
        const double n = t.toDouble(&ok);
        if (!ok)
            return valor;
        return tipo == Tipo::NumeroData ? LeitorFolha::textoSerial(n, sistema1904) : LeitorFolha::textoNumero(n);
    }
    case Tipo::Partilhado:
    case Tipo::Texto: break;
    }
    return valor;
}

struct HashTexto {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// One pass over the sheet: cells of columns 1-26 into the table, the shared texts they use
// noted, the format's limits checked on every cell.
class LeituraFolha {
public:
    LeituraFolha(TabelaFolha &tabela, const std::vector<bool> &datas, bool sistema1904, const QString &ficheiro)
        : m_tabela(tabela)
        , m_datas(datas)
        , m_sistema1904(sistema1904)
        , m_ficheiro(ficheiro)
    {
    }

    void le(ParteXml &p)
    {
        for (ParteXml::Token t; (t = p.seguinte()) != ParteXml::Token::FimDocumento;) {
            const std::string_view nome = p.nome();
            if (t == ParteXml::Token::Inicio) {
                if (nome == "row") {
                    inicioLinha(p.atributo("r"));
                } else if (nome == "c") {
                    inicioCelula(p);
                } else if (m_emCelula && nome == "rPh") {
                    ++m_fonetica;
                } else if (m_emCelula && (nome == "v" || (nome == "t" && m_fonetica == 0))) {
                    if (!p.texto(m_valor, BytesMaximos))
                        recusa(LeitorFolha::erroTextoCelula(m_ficheiro, m_linha, m_coluna));
                }
            } else if (nome == "c" && m_emCelula) {
                m_emCelula = false;
                fechaCelula();
            } else if (nome == "rPh") {
                --m_fonetica;
            }
        }
    }

    // The shared texts the kept cells show: index -> their place in the table.
    const std::unordered_map<quint32, TabelaFolha::Id> &partilhadosUsados() const { return m_usados; }
    // Raises the failure when a kept cell named a shared text past the last of `existentes`.
    void verificaIndices(quint64 existentes) const
    {
        if (m_maiorIndice && *m_maiorIndice >= existentes)
            danificado(QStringLiteral("a célula da linha %1, coluna %2 refere um texto que não existe.")
                           .arg(m_celulaMaior.first)
                           .arg(m_celulaMaior.second));
    }

private:
    void inicioLinha(std::string_view r)
    {
        if (!r.empty()) {
            qint64 n = 0;
            if (!inteiro(r, n) || n < 1)
                danificado(QStringLiteral("número de linha inválido (%1).").arg(deUtf8(r)));
            if (n > LeitorFolha::MaximoLinhas)
                recusa(LeitorFolha::erroLinhas(m_ficheiro));
            m_linha = int(n);
        } else {
            if (m_linha >= LeitorFolha::MaximoLinhas)
                recusa(LeitorFolha::erroLinhas(m_ficheiro));
            ++m_linha;
        }
        m_coluna = 0;
    }

    void inicioCelula(ParteXml &p)
    {
        m_tipo = Tipo::Numero;
        m_estilo = 0;
        bool comReferencia = false;
        for (const ParteXml::Atributo &a : p.atributos()) {
            if (a.nome == "r") {
                const std::string_view r = p.valor(a);
                comReferencia = !r.empty();
                if (comReferencia)
                    referenciaCelula(r);
            } else if (a.nome == "t") {
                m_tipo = tipoDe(p.valor(a));
            } else if (a.nome == "s") {
                m_estilo = inteiroOuZero(p.valor(a));
            }
        }
        if (!comReferencia) {
            if (m_linha == 0)
                m_linha = 1;
            if (m_coluna >= LeitorFolha::MaximoColunas)
                recusa(LeitorFolha::erroColunas(m_ficheiro, m_linha));
            ++m_coluna;
        }
        m_valor.clear();
        m_fonetica = 0;
        m_emCelula = true;
    }

    void referenciaCelula(std::string_view r)
    {
        int c = 0;
        int l = 0;
        switch (referencia(r, c, l)) {
        case Referencia::Certa:
            m_coluna = c;
            m_linha = l;
            break;
        case Referencia::LinhaAlem: recusa(LeitorFolha::erroLinhas(m_ficheiro));
        case Referencia::ColunaAlem: recusa(LeitorFolha::erroColunas(m_ficheiro, l));
        case Referencia::Invalida: danificado(QStringLiteral("referência de célula inválida (%1).").arg(deUtf8(r)));
        }
    }

    void fechaCelula()
    {
        if (excedeCaracteres(m_valor))
            recusa(LeitorFolha::erroTextoCelula(m_ficheiro, m_linha, m_coluna));
        if (m_coluna > LeitorFolha::Colunas) {
            m_tabela.marcaLinha(m_linha);
            return;
        }
        const TabelaFolha::Id id = m_tipo == Tipo::Partilhado ? partilhado() : valor();
        if (id)
            m_tabela.celula(m_linha, m_coluna, id);
        else
            m_tabela.marcaLinha(m_linha);
    }

    TabelaFolha::Id partilhado()
    {
        qint64 i = 0;
        if (!inteiro(m_valor, i) || i < 0 || i > qint64(std::numeric_limits<quint32>::max()))
            verificaIndicePara(m_linha, m_coluna);
        const auto indice = quint32(i);
        if (m_ultimoIndice && *m_ultimoIndice == indice)
            return m_ultimoId;
        auto [u, novo] = m_usados.try_emplace(indice, 0);
        if (novo)
            u->second = m_tabela.reservaTexto();
        if (!m_maiorIndice || indice > *m_maiorIndice) {
            m_maiorIndice = indice;
            m_celulaMaior = {m_linha, m_coluna};
        }
        m_ultimoIndice = indice;
        m_ultimoId = u->second;
        return u->second;
    }

    [[noreturn]] static void verificaIndicePara(int linha, int coluna)
    {
        danificado(QStringLiteral("a célula da linha %1, coluna %2 refere um texto que não existe.")
                       .arg(linha)
                       .arg(coluna));
    }

    TabelaFolha::Id valor()
    {
        Tipo tipo = m_tipo;
        if (tipo == Tipo::Numero && m_estilo >= 0 && std::size_t(m_estilo) < m_datas.size()
            && m_datas[std::size_t(m_estilo)])
            tipo = Tipo::NumeroData;
        if (m_valor.size() > ValorCurto)
            return m_tabela.textoUnico(textoCelula(tipo, deUtf8(m_valor), m_sistema1904));
        m_chave.assign(1, char(tipo));
        m_chave += m_valor;
        if (const auto c = m_convertidos.find(std::string_view(m_chave)); c != m_convertidos.end())
            return c->second;
        const TabelaFolha::Id id = m_tabela.novoTexto(textoCelula(tipo, deUtf8(m_valor), m_sistema1904));
        m_convertidos.emplace(m_chave, id);
        return id;
    }

    TabelaFolha &m_tabela;
    const std::vector<bool> &m_datas;
    const bool m_sistema1904;
    const QString &m_ficheiro;

    int m_linha = 0;
    int m_coluna = 0;
    Tipo m_tipo = Tipo::Numero;
    int m_estilo = 0;
    std::string m_valor;
    bool m_emCelula = false;
    int m_fonetica = 0;

    std::unordered_map<quint32, TabelaFolha::Id> m_usados;
    std::optional<quint32> m_maiorIndice;
    std::pair<int, int> m_celulaMaior;
    std::optional<quint32> m_ultimoIndice;
    TabelaFolha::Id m_ultimoId = 0;
    std::unordered_map<std::string, TabelaFolha::Id, HashTexto, std::equal_to<>> m_convertidos;
    std::string m_chave;
};

// The shared-text table: its texts joined from their runs (phonetic runs left out), each
// checked against the cell limit, only those the sheet shows kept. Texts no cell uses (editing
// tools leave them behind) are read past; the inflation budget bounds how many there can be.
void textosPartilhados(zip_t *z, const Livro &l, const LeituraFolha &folha, TabelaFolha &tabela,
                       OrcamentoLeitura &orcamento)
{
    quint64 itens = 0;
    const auto &usados = folha.partilhadosUsados();
    ParteXml p(z, l.partilhadas, orcamento);
    std::string texto;
    bool emItem = false;
    int fonetica = 0;
    const auto excedido = [&] {
        return recusa(LeitorFolha::erroInvalida(
            orcamento.ficheiro(),
            QStringLiteral("o %1.º texto partilhado tem mais de 32.767 caracteres.").arg(itens + 1)));
    };
    for (ParteXml::Token t; (t = p.seguinte()) != ParteXml::Token::FimDocumento;) {
        const std::string_view nome = p.nome();
        if (t == ParteXml::Token::Inicio) {
            if (nome == "si") {
                emItem = true;
                texto.clear();
            } else if (nome == "rPh") {
                ++fonetica;
            } else if (nome == "t" && emItem && fonetica == 0) {
                if (!p.texto(texto, BytesMaximos))
                    excedido();
            }
        } else if (nome == "rPh") {
            --fonetica;
        } else if (nome == "si") {
            emItem = false;
            if (excedeCaracteres(texto))
                excedido();
            const quint64 indice = itens++;
            if (indice > std::numeric_limits<quint32>::max())
                continue;
            if (const auto u = usados.find(quint32(indice)); u != usados.end())
                tabela.defineTexto(u->second, deUtf8(texto));
        }
    }
    folha.verificaIndices(itens);
}

} // namespace

void LeitorFolha::leXlsx(const QString &caminho)
{
    struct Arquivo {
        zip_t *z = nullptr;
        ~Arquivo()
        {
            if (z)
                zip_discard(z);
        }
    } a;
    int erro = 0;
    a.z = zip_open(QFile::encodeName(caminho).constData(), ZIP_RDONLY, &erro);
    if (!a.z) {
        if (erro == ZIP_ER_OPEN || erro == ZIP_ER_READ)
            throw RuntimeError(ErroNumero::FicheiroNaoEncontrado, erroAbrir(m_ficheiro));
        danificado(CausaZip(erro) + u'.');
    }

    OrcamentoLeitura orcamento(m_ficheiro,
                               std::max(OrcamentoMinimo, RazaoMaxima * quint64(std::max<qint64>(QFileInfo(caminho).size(), 0))));
    const Livro l = livro(a.z, orcamento);
    const std::vector<bool> datas = estilosData(a.z, l.estilos, orcamento);
    LeituraFolha folha(m_tabela, datas, l.sistema1904, m_ficheiro);
    {
        ParteXml p(a.z, l.folha, orcamento);
        if (!p.existe())
            danificado(QStringLiteral("falta a folha %1.").arg(l.folha));
        folha.le(p);
    }
    textosPartilhados(a.z, l, folha, m_tabela, orcamento);
}
