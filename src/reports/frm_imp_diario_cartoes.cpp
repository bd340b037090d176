/*
 * Holds the card filter rows that two reports share, and the card journal, which is one of them.
 * EcraListagemCartoes adds the rows and reads them back as filters and date phrases, but leaves
 * the layout open: each subclass may add rows of its own and must then call fechaDisposicao(). The
 * journal adds none and closes it at once.
 */
#include "reports/frm_imp_diario_cartoes.h"

#include "controls/selopta.h"
#include "util/sessao.h"

#include <QLineEdit>
#include <QSqlDatabase>

namespace {
// Each entry is a key, a colon and the label shown, ended by a semicolon; the key is what
// filtros() later reads with chave(), here 0 for not invoiced and 1 for invoiced.
const QString Facturados =
    QStringLiteral(":Todas as Situações;0:Apenas Cartões Não Facturados;1:Apenas Cartões Facturados;");
const QString Concluidos =
    QStringLiteral(":Todas as Situações;0:Apenas Cartões Não Concluídos;1:Apenas Cartões Concluídos;");
} // namespace

EcraListagemCartoes::EcraListagemCartoes(const QString &form, const QString &caption, QWidget *parent)
    : EcraListagem(form, caption, parent)
{
    m_encomenda = texto(QStringLiteral("txtCodigoEncomenda"), QStringLiteral("Código da Encomenda"), 240, 20);
    // The font is copied, made bold and set again, because a widget's own font cannot be changed
    // in place.
    QFont negrito = m_encomenda->font();
    negrito.setBold(true);
    m_encomenda->setFont(negrito);
    m_facturado = opcoes(QStringLiteral("eselFacturado"), QStringLiteral("Cartão Facturado"), 720, Facturados,
                         QString());
    m_concluido = opcoes(QStringLiteral("eselConcluido"), QStringLiteral("Cartão Concluído"), 1080, Concluidos,
                         QString());
    // The screen has two date pairs, so the suffix keeps their object names apart:
    // edatDataInicial_Carrega here and edatDataInicial_Entrega below.
    std::tie(m_carregaInicial, m_carregaFinal) =
        datas(QStringLiteral("Data Inicial/Final - Carreg."), 1560, QStringLiteral("_Carrega"),
              QStringLiteral("Data Inicial/Final - Carregamento"));
    std::tie(m_entregaInicial, m_entregaFinal) =
        datas(QStringLiteral("Data Inicial/Final - Entrega"), 2040, QStringLiteral("_Entrega"));
}

DiarioCartoes::Filtros EcraListagemCartoes::filtros() const
{
    DiarioCartoes::Filtros f;
    f.codigoEncomenda = m_encomenda->text();
    f.facturado = m_facturado->chave();
    f.concluido = m_concluido->chave();
    // A control that shows no date gives an empty string here, so each end of both periods can be
    // left out separately.
    f.carregaInicial = dataAMD(m_carregaInicial);
    f.carregaFinal = dataAMD(m_carregaFinal);
    f.entregaInicial = dataAMD(m_entregaInicial);
    f.entregaFinal = dataAMD(m_entregaFinal);
    return f;
}

FrasesCartoes EcraListagemCartoes::frases() const
{
    // The loading phrase comes first and the delivery phrase second, matching the field order of
    // FrasesCartoes. Each pair is named explicitly because the version without arguments covers
    // just one.
    return {fraseDatas(m_carregaInicial, m_carregaFinal), fraseDatas(m_entregaInicial, m_entregaFinal)};
}

frmImpDiarioCartoes::frmImpDiarioCartoes(QWidget *parent)
    : EcraListagemCartoes(QStringLiteral("frmImpDiarioCartoes"), QStringLiteral("Diário de Cartões"), parent)
{
    fechaDisposicao(3000, 3120, 8940, 3855);
}

std::unique_ptr<Listagem> frmImpDiarioCartoes::listagem()
{
    return std::make_unique<DiarioCartoesListagem>(QSqlDatabase::database(LigacaoGeral, false), filtros(),
                                                   frases());
}
