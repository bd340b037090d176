#include "completa/carga_script.h"

#include "completa/leitura_script.h"
#include "util/erros_numeros.h"
#include "util/runtime_error.h"

#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <limits>

#include <poll.h>

namespace CopiaSoDados {

namespace {

// COPYs into one table at once. The server is what bounds them: each waits in turn for the others
// to extend the table and to write the log ahead, so more go little faster (a 1 GB activity log,
// on a durable server: two load it in 6.2-7.4 s, four in 5.5-6.1 s). Each loader has as many
// connections, for the indexes and the statistics as well.
constexpr qsizetype CopiasPorTabela = 4;
// How long the loader waits for any of its streams before it waits for one alone.
constexpr int EsperaEntreCargasMs = 1000;

// Byte searches of the rows' hot path on the C library's, which scan a block many times faster
// than Qt's search for a short needle.
qsizetype procura(QByteArrayView dados, char c, qsizetype de = 0)
{
    if (de >= dados.size())
        return -1;
    const void *p = std::memchr(dados.data() + de, c, static_cast<std::size_t>(dados.size() - de));
    return p ? static_cast<const char *>(p) - dados.data() : -1;
}

qsizetype procura(QByteArrayView dados, QByteArrayView agulha, qsizetype de = 0)
{
    if (de > dados.size())
        return -1;
    const void *p = ::memmem(dados.data() + de, static_cast<std::size_t>(dados.size() - de), agulha.data(),
                             static_cast<std::size_t>(agulha.size()));
    return p ? static_cast<const char *>(p) - dados.data() : -1;
}

qsizetype procuraUltimo(QByteArrayView dados, char c)
{
    const void *p = ::memrchr(dados.data(), c, static_cast<std::size_t>(dados.size()));
    return p ? static_cast<const char *>(p) - dados.data() : -1;
}

// A field of COPY's text form as the server reads it into a bigint: its escapes undone, then
// blanks around it and a sign allowed, as the server's int8 input takes them; nullopt for a null
// or for what the server would refuse as well.
std::optional<qint64> numeroDoCampo(const char *c, const char *fim)
{
    if (QByteArrayView(c, fim - c) == "\\N")
        return std::nullopt;
    const auto digitos = [&](int base, int maximo) {
        int v = 0, n = 0;
        for (; n < maximo && c + 1 < fim; ++n) {
            const char x = c[1];
            const int d = x >= '0' && x <= '9' ? x - '0'
                          : base == 16 && x >= 'a' && x <= 'f' ? x - 'a' + 10
                          : base == 16 && x >= 'A' && x <= 'F' ? x - 'A' + 10
                                                                 : 99;
            if (d >= base)
                break;
            v = v * base + d;
            ++c;
        }
        return std::pair{v, n};
    };
    QByteArray t;
    for (; c < fim; ++c) {
        if (*c != '\\') {
            t += *c;
            continue;
        }
        if (++c == fim)
            return std::nullopt;
        switch (*c) {
        case 'b': t += '\b'; break;
        case 'f': t += '\f'; break;
        case 'n': t += '\n'; break;
        case 'r': t += '\r'; break;
        case 't': t += '\t'; break;
        case 'v': t += '\v'; break;
        case 'x': {
            const auto [v, n] = digitos(16, 2);
            t += n ? char(v) : 'x';
            break;
        }
        default:
            if (*c >= '0' && *c <= '7') {
                --c;
                t += char(digitos(8, 3).first);
            } else {
                t += *c;
            }
        }
    }
    const auto branco = [](char x) { return x == ' ' || (x >= '\t' && x <= '\r'); };
    const char *d = t.constData();
    const char *const f = d + t.size();
    while (d < f && branco(*d))
        ++d;
    const bool negativo = d < f && *d == '-';
    if (d < f && (*d == '-' || *d == '+'))
        ++d;
    if (d == f || *d < '0' || *d > '9')
        return std::nullopt;
    // Counted downwards, so that the lowest number fits.
    qint64 v = 0;
    for (; d < f && *d >= '0' && *d <= '9'; ++d) {
        const int x = *d - '0';
        if (v < (std::numeric_limits<qint64>::min() + x) / 10)
            return std::nullopt;
        v = v * 10 - x;
    }
    while (d < f && branco(*d))
        ++d;
    if (d != f || (!negativo && v == std::numeric_limits<qint64>::min()))
        return std::nullopt;
    return negativo ? v : -v;
}

// A column the program never leaves null: the activity log's detail ("" when there is none).
bool colunaSemNulo(const TabelaEsquema &t, const QString &coluna)
{
    static const TabelaEsquema *const log = Esquema::tabela(QStringLiteral("LogGeral"));
    static const ColunaEsquema *const detalhe = log ? log->coluna(QStringLiteral("Detalhe")) : nullptr;
    return &t == log && detalhe && detalhe->nome == coluna;
}

} // namespace

void CargaScript::bloco(QByteArrayView dados)
{
    if (m_reparto && m_reparto->parado())
        throw RuntimeError(ErroNumero::FalhaLigacao, QStringLiteral("A reposição parou: outra parte falhou."),
                           QStringLiteral("PostgreSQL"));
    if (!m_resto.isEmpty()) {
        // The line begun before, whole once its end comes (a long row arrives in many pieces).
        const qsizetype fim = procura(dados, '\n');
        if (fim < 0) {
            m_resto.append(dados.data(), dados.size());
            return;
        }
        m_resto.append(dados.data(), fim + 1);
        const QByteArray inteira = std::exchange(m_resto, {});
        linhas(inteira);
        dados = dados.sliced(fim + 1);
    }
    const qsizetype usados = linhas(dados);
    m_resto.append(dados.data() + usados, dados.size() - usados);
}

qsizetype CargaScript::linhas(QByteArrayView dados)
{
    qsizetype inicio = 0; // always the start of a line
    while (inicio < dados.size()) {
        if (!m_aCarregar) {
            const qsizetype fim = procura(dados, '\n', inicio);
            if (fim < 0)
                break;
            linha(dados.sliced(inicio, fim - inicio));
            inicio = fim + 1;
            continue;
        }
        // Rows up to the line "\." that ends them (a "\." inside a row follows another backslash).
        qsizetype marca = procura(dados, "\\.\n", inicio);
        while (marca > inicio && dados.at(marca - 1) != '\n')
            marca = procura(dados, "\\.\n", marca + 1);
        if (marca >= 0) {
            if (m_saltar) {
                m_saltar = false;
                m_aCarregar = false;
            } else {
                enviaLinhas(dados.sliced(inicio, marca - inicio));
                fechaTabela();
            }
            inicio = marca + 3;
            continue;
        }
        const qsizetype ultima = procuraUltimo(dados, '\n');
        if (ultima >= inicio) {
            if (!m_saltar)
                enviaLinhas(dados.sliced(inicio, ultima + 1 - inicio));
            inicio = ultima + 1;
        }
        break;
    }
    return inicio;
}

void CargaScript::enviaLinhas(QByteArrayView linhas)
{
    leIdentidades(linhas);
    // An amount an earlier version let be NaN comes in as 0, as the schema pass makes it in a
    // live database: the table's CHECK refuses NaN. A log line's null detail comes in as an empty
    // text, as the schema pass of an earlier version left it, so that the pass after the restore
    // need not look through the whole log for one.
    const bool nan = !m_dinheiro.isEmpty() && procura(linhas, "NaN") >= 0;
    const bool nulo = !m_semNulo.isEmpty() && procura(linhas, "\\N") >= 0;
    if (!nan && !nulo) {
        envia(linhas);
        return;
    }
    QByteArray mudadas;
    mudadas.reserve(linhas.size());
    if (!nan && m_colunas.size() > 1 && m_semNulo == QList<qsizetype>{m_colunas.size() - 1}) {
        // The usual case, the detail last: "\t\\N\n" ends exactly the rows whose last field is
        // null (a tab or an end of line inside a value is written escaped).
        qsizetype de = 0;
        for (qsizetype i = procura(linhas, "\t\\N\n"); i >= 0; i = procura(linhas, "\t\\N\n", de)) {
            mudadas.append(linhas.data() + de, i + 1 - de);
            mudadas.append('\n');
            de = i + 4;
        }
        mudadas.append(linhas.data() + de, linhas.size() - de);
        envia(mudadas);
        return;
    }
    const char *p = linhas.data();
    const char *const fim = p + linhas.size();
    while (p < fim) {
        const char *eol = static_cast<const char *>(std::memchr(p, '\n', static_cast<std::size_t>(fim - p)));
        eol = eol ? eol + 1 : fim;
        qsizetype coluna = 0;
        for (const char *c = p; c < eol;) {
            const char *sep = c;
            while (sep < eol && *sep != '\t' && *sep != '\n')
                ++sep;
            const QByteArrayView campo(c, sep - c);
            if (campo == "NaN" && m_dinheiro.contains(coluna)) {
                mudadas.append('0');
                m_comNan.insert(m_tabela);
            }
            else if (!(campo == "\\N" && m_semNulo.contains(coluna)))
                mudadas.append(c, sep - c);
            if (sep < eol)
                mudadas.append(*sep);
            c = sep + 1;
            ++coluna;
        }
        p = eol;
    }
    envia(mudadas);
}

void CargaScript::envia(QByteArrayView linhas)
{
    if (linhas.isEmpty())
        return;
    // A block to one connection, then the next that can take one at once: each COPY gets rows
    // enough to send whole blocks, and no server process waits for rows while the program waits
    // for another (one slower to read them gets fewer).
    constexpr qint64 PorVez = 256 << 10;
    if (m_enviados >= PorVez) {
        m_vez = proximaLivre();
        m_enviados = 0;
    }
    std::unique_ptr<TransferenciaDados::Carga> &c = m_cargas[static_cast<std::size_t>(m_vez)];
    if (!c)
        c = std::make_unique<TransferenciaDados::Carga>(m_ligacoes[m_vez], m_tabela, m_colunas);
    c->linhasTexto(linhas);
    m_enviados += linhas.size();
    m_bytes[m_tabela] += linhas.size();
}

qsizetype CargaScript::proximaLivre()
{
    const qsizetype n = std::min<qsizetype>(m_ligacoes.size(), CopiasPorTabela);
    for (;;) {
        std::vector<pollfd> espera;
        for (qsizetype k = 1; k <= n; ++k) {
            const qsizetype i = (m_vez + k) % n;
            TransferenciaDados::Carga *c = m_cargas[static_cast<std::size_t>(i)].get();
            if (!c || c->livre())
                return i;
            espera.push_back({c->socket(), POLLOUT | POLLIN, 0});
        }
        const int prontas = ::poll(espera.data(), espera.size(), EsperaEntreCargasMs);
        if (prontas < 0 && errno != EINTR)
            throw RuntimeError(ErroNumero::FalhaLigacao,
                               QStringLiteral("COPY: %1").arg(QString::fromLocal8Bit(std::strerror(errno))),
                               QStringLiteral("PostgreSQL"));
        if (prontas == 0) {
            // None moves: the next one is waited for as its own stream waits, which asks whether
            // the server's machine still answers; a bare poll would wait on a cut network forever.
            const qsizetype i = (m_vez + 1) % n;
            m_cargas[static_cast<std::size_t>(i)]->esperaLivre();
            return i;
        }
    }
}

void CargaScript::fechaTabela()
{
    for (auto &c : m_cargas) {
        if (c)
            c->termina();
        c.reset();
    }
    m_aCarregar = false;
    m_lidas.insert(m_tabela, std::exchange(m_identidades, {}));
}

void CargaScript::leIdentidades(QByteArrayView linhas)
{
    if (m_identidades.isEmpty())
        return;
    const char *p = linhas.data();
    const char *const fim = p + linhas.size();
    while (p < fim) {
        const char *eol = static_cast<const char *>(std::memchr(p, '\n', static_cast<std::size_t>(fim - p)));
        if (!eol)
            eol = fim;
        for (Identidade &i : m_identidades) {
            if (!i.lida)
                continue;
            const char *c = p;
            for (qsizetype k = 0; k < i.posicao && c < eol; ++k) {
                const void *tab = std::memchr(c, '\t', static_cast<std::size_t>(eol - c));
                c = tab ? static_cast<const char *>(tab) + 1 : eol;
            }
            const void *tab = std::memchr(c, '\t', static_cast<std::size_t>(eol - c));
            const char *const fimCampo = tab ? static_cast<const char *>(tab) : eol;
            // Plain "-?[0-9]{1,18}" as pg_dump writes them, read here at once; anything else
            // the server would take as a number (blanks, escapes, a sign) read as it reads it.
            const char *d = c;
            const bool negativo = d < fimCampo && *d == '-';
            if (negativo)
                ++d;
            std::optional<qint64> n;
            if (fimCampo - d >= 1 && fimCampo - d <= 18
                && std::all_of(d, fimCampo, [](char x) { return x >= '0' && x <= '9'; })) {
                qint64 v = 0;
                for (; d < fimCampo; ++d)
                    v = v * 10 + (*d - '0');
                n = negativo ? -v : v;
            } else {
                n = numeroDoCampo(c, fimCampo);
            }
            if (!n) {
                // A value the server refuses as well: the row is refused there.
                i.lida = false;
                continue;
            }
            // Refused before the server sees the row: the table's CHECK would say it in its own words.
            if (*n > Esquema::MaiorNumeroRegisto)
                recusaNumero(m_tabela, QString::number(*n));
            if (*n <= NumeracaoHonesta)
                i.maior = i.maior ? std::max(*i.maior, *n) : *n;
        }
        p = eol + 1;
    }
}

void CargaScript::linha(QByteArrayView texto)
{
    if (texto.startsWith("COPY ")) {
        cabecalho(texto);
    } else if (texto.startsWith("SET client_encoding = ") && texto != "SET client_encoding = 'UTF8';") {
        recusa(QStringLiteral("A cópia de segurança não pode ser reposta: os seus dados não estão em UTF-8 (%1).")
                   .arg(QString::fromUtf8(texto)));
    }
    // Anything else the script says is the archive's author's, and is not sent.
}

void CargaScript::cabecalho(QByteArrayView texto)
{
    static const QRegularExpression re(
        QStringLiteral("^COPY public\\.(\"(?:[^\"]|\"\")+\"|[A-Za-z_][A-Za-z0-9_$]*) \\((.*)\\) FROM stdin;$"));
    const QString linha = QString::fromUtf8(texto);
    const QRegularExpressionMatch m = re.match(linha);
    const TabelaEsquema *t = m.hasMatch() ? Esquema::tabela(identificador(m.captured(1))) : nullptr;
    if (!t || !m_tabelas.contains(t->nome) || m_vistas.contains(t->nome))
        recusa(QStringLiteral("A cópia de segurança não pode ser reposta: traz dados que este programa não sabe onde "
                              "pôr (%1).")
                   .arg(linha.left(200)));
    QStringList colunas;
    for (const QString &bruta : m.captured(2).split(QStringLiteral(", "))) {
        const ColunaEsquema *c = t->coluna(identificador(bruta));
        if (!c || colunas.contains(c->nome))
            recusa(QStringLiteral("A cópia de segurança não pode ser reposta: traz na tabela %1 a coluna %2, que este "
                                  "programa não conhece.")
                       .arg(t->nome, bruta.left(100)));
        colunas << c->nome;
    }
    m_vistas.insert(t->nome);
    m_tabela = t->nome;
    if (m_reparto && !m_reparto->toma(t->nome)) {
        m_saltar = true;
        m_aCarregar = true;
        return;
    }
    m_carregadas << t->nome;
    m_identidades.clear();
    m_dinheiro.clear();
    m_semNulo.clear();
    for (qsizetype i = 0; i < colunas.size(); ++i) {
        if (t->coluna(colunas[i])->tipo == TipoColuna::Identidade)
            m_identidades.append({colunas[i], i, std::nullopt, true});
        else if (t->coluna(colunas[i])->tipo == TipoColuna::Dinheiro)
            m_dinheiro.append(i);
        if (colunaSemNulo(*t, colunas[i]))
            m_semNulo.append(i);
    }
    m_colunas = colunas;
    m_cargas.clear();
    m_cargas.resize(static_cast<std::size_t>(m_ligacoes.size()));
    m_aCarregar = true;
    m_enviados = 0;
}

void CargaScript::fimDosDados()
{
    if (!m_aCarregar && !m_resto.isEmpty()) {
        const QByteArray ultima = std::exchange(m_resto, {});
        linha(ultima);
    }
    if (m_aCarregar)
        recusa(QStringLiteral("A cópia de segurança termina a meio dos dados da tabela %1.").arg(m_tabela));
}

} // namespace CopiaSoDados
