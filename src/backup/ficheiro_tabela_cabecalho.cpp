/*
 * Turns the column list of a table file into a restore plan, or throws at the first column it
 * cannot accept. Both planners pass each file column through one Verificacao, which resolves it in
 * the catalogue schema, and then look the result up in the live table by its nomePg. From there
 * they part: a column absent from the live table becomes a structure step in the binary plan, but
 * a refusal in the XML one. The XML size limits come from the live table alone, without any file.
 */
#include "backup/ficheiro_tabela_cabecalho.h"

#include "util/erros_numeros.h"
#include "util/esquema.h"
#include "util/runtime_error.h"

#include <QSet>

namespace FicheiroTabelaCabecalho {

namespace {

using TransferenciaDados::ColunaBd;
using TransferenciaDados::TabelaBd;

// The number of the original's "item not in the collection".
constexpr qint32 CampoInexistente = 3265;

[[noreturn]] void recusa(qint32 numero, const QString &texto)
{
    throw RuntimeError(numero, texto, QStringLiteral("CImportExportXML"));
}

// The match is exact, so callers pass the schema's nomePg and not the file's spelling. The pointer
// goes into t.colunas and holds only while that list is left unchanged; nullptr means the live
// table lacks the column.
const ColunaBd *colunaViva(const TabelaBd &t, const QString &nomePg)
{
    for (const ColunaBd &c : t.colunas)
        if (c.nomePg == nomePg)
            return &c;
    return nullptr;
}

// What every restore asks of a header: some column, each named, known to the table, once.
class Verificacao {
public:
    Verificacao(const QString &ficheiro, const TabelaEsquema &esquema, qsizetype colunas)
        : m_ficheiro(ficheiro), m_esquema(esquema)
    {
        // Tested here because the planners' loops would never reach coluna() for an empty list.
        if (colunas == 0)
            recusa(ErroNumero::ConteudoNaoSuportadoCom,
                   QStringLiteral("O ficheiro %1 não indica nenhuma coluna da tabela %2.").arg(ficheiro, esquema.nome));
    }

    const ColunaEsquema &coluna(const QString &nome)
    {
        if (nome.trimmed().isEmpty())
            recusa(ErroNumero::ConteudoNaoSuportadoCom,
                   QStringLiteral("O ficheiro %1 indica uma coluna sem nome.").arg(m_ficheiro));
        const ColunaEsquema *c = m_esquema.coluna(nome);
        if (!c)
            naoExiste(nome);
        // Repeats are tracked by nomePg, so two spellings that the schema resolves to one column
        // count as the same column.
        if (m_vistas.contains(c->nomePg()))
            recusa(ErroNumero::ConteudoNaoSuportadoCom,
                   QStringLiteral("O ficheiro %1 indica a coluna \"%2\" mais de uma vez.").arg(m_ficheiro, nome));
        m_vistas.insert(c->nomePg());
        return *c;
    }

    [[noreturn]] void naoExiste(const QString &nome) const
    {
        recusa(CampoInexistente, QStringLiteral("O ficheiro %1 indica a coluna \"%2\", que a tabela %3 não tem.")
                                     .arg(m_ficheiro, nome, m_esquema.nome));
    }

    [[noreturn]] void numeracao(const QString &nome) const
    {
        recusa(ErroNumero::ConteudoNaoSuportadoCom,
               QStringLiteral("O ficheiro %1 indica a coluna \"%2\", que a tabela %3 numera por si e que por isso não "
                              "pode ser reposta.")
                   .arg(m_ficheiro, nome, m_esquema.nome));
    }

private:
    // Both are references to the caller's objects, so a Verificacao must not outlive them; the
    // planners keep it as a local.
    const QString &m_ficheiro;
    const TabelaEsquema &m_esquema;
    QSet<QString> m_vistas;
};

} // namespace

Plano daReposicao(const QString &ficheiro, const QList<FicheiroTabelaDat::Coluna> &colunas, const TabelaEsquema &esquema,
                  const TabelaBd &viva)
{
    Verificacao v(ficheiro, esquema, colunas.size());
    Plano p;
    for (const FicheiroTabelaDat::Coluna &cf : colunas) {
        const ColunaEsquema &ce = v.coluna(cf.nome);
        const ColunaBd *cv = colunaViva(viva, ce.nomePg());
        if (!cv) {
            // limitesXml counts viva.identidade on top of viva.colunas, so the numbering column
            // can miss the lookup above and would be planned as a new column without this test.
            if (ce.tipo == TipoColuna::Identidade || ce.nomePg() == viva.identidade)
                v.numeracao(cf.nome);
            p.estrutura.acrescentar.append({ce.nome, ce.tipoPg()});
        } else if (cf.tipo.contains(QStringLiteral("char"), Qt::CaseInsensitive)
                   && cv->genero == FicheiroTabelaDat::Genero::Varchar && cv->tamanho > 0 && cf.precisao > cv->tamanho
                   && cf.precisao <= 8000) {
            // A file's varchar of 80 over a live varchar of 50 asks for 80, while 50 over 80
            // changes nothing. A live tamanho of 0 or less, or a file precision above 8000, plans
            // no widening.
            p.estrutura.alargar.append({ce.nome, cf.precisao, cv->dominioCi});
        }
        p.colunas << ce.nome;
    }
    return p;
}

PlanoXml daReposicaoXml(const QString &ficheiro, const QStringList &colunas, const TabelaEsquema &esquema,
                        const TabelaBd &viva)
{
    Verificacao v(ficheiro, esquema, colunas.size());
    PlanoXml p;
    for (qsizetype i = 0; i < colunas.size(); ++i) {
        const ColunaEsquema &ce = v.coluna(colunas[i]);
        // Tested before the live lookup, so the numbering column is skipped and not refused as
        // absent. It has been through v.coluna by then, so naming it twice still fails.
        if (ce.nomePg() == viva.identidade)
            continue;
        if (!colunaViva(viva, ce.nomePg()))
            v.naoExiste(colunas[i]);
        p.colunas << ce.nome;
        // For file columns a, id, b with id as the numbering column, colunas is a, b and indices
        // is 0, 2. Row values must be picked through indices, because positions shift after a
        // skipped column.
        p.indices << i;
    }
    return p;
}

LimitesXml limitesXml(const TabelaBd &viva)
{
    using FicheiroTabelaDat::Genero;
    // Numbers and dates as any writer gives them, with room for its habits.
    constexpr qint64 Curto = 64;
    LimitesXml l;
    l.caracteresOutra = Curto;
    l.colunas = viva.colunas.size();
    if (!viva.identidade.isEmpty()) {
        ++l.colunas;
        l.caracteres.insert(viva.identidade, Curto);
    }
    for (const ColunaBd &c : viva.colunas) {
        qint64 n = Curto;
        switch (c.genero) {
        case Genero::Varchar:
            n = c.tamanho > 0 ? c.tamanho : LimitesXml::MaximoServidor;
            break;
        case Genero::Texto:
            n = LimitesXml::MaximoServidor;
            break;
        case Genero::Imagem:
            n = 2 * LimitesXml::MaximoServidor; // in hex
            break;
        default:
            break;
        }
        // FicheiroTabelaXml::Leitor looks these keys up with the file's column name in lower case,
        // and falls back to caracteresOutra when none matches.
        l.caracteres.insert(c.nomePg, n);
    }
    return l;
}

} // namespace FicheiroTabelaCabecalho
