/*
 * Offers nine code filters and a travel period, and builds the trip journal from what they hold.
 * The constructor registers each code field under a name, and filtros() later uses the same name
 * to find its box, so the two lists must be kept in step. The listing gets the dates twice: as
 * values in the filters and as a phrase from fraseDatas().
 */
#include "reports/frm_imp_diario_viagens.h"

#include "controls/edatas.h"
#include "lists/pesquisa_codigos.h"
#include "reports/diario_viagens.h"
#include "util/sessao.h"

#include <QLineEdit>
#include <QSqlDatabase>

frmImpDiarioViagens::frmImpDiarioViagens(QWidget *parent)
    : EcraListagem(QStringLiteral("frmImpDiarioViagens"), QStringLiteral("Diário de Viagens"), parent)
{
    const QString todos = QStringLiteral("Todos"), todas = QStringLiteral("Todas");
    // Rows are 360 twips apart, so the ninth code field falls at 240 + 8 * 360 = 3120 and the
    // dates follow at 3480.
    codigo(QStringLiteral("Passageiro"), QStringLiteral("Passageiro"), 240, todos,
           pesquisa(&PesquisaCodigos::Passageiro));
    codigo(QStringLiteral("MotivoViagem"), QStringLiteral("Motivo da Viagem"), 600, todos,
           pesquisa(&PesquisaCodigos::MotivoViagem));
    codigo(QStringLiteral("EstadoBilhete"), QStringLiteral("Estado do Bilhete"), 960, todos,
           pesquisa(&PesquisaCodigos::EstadosBilhete));
    codigo(QStringLiteral("Seguradora"), QStringLiteral("Seguradora"), 1320, todas,
           pesquisa(&PesquisaCodigos::Seguradoras));
    codigo(QStringLiteral("Viatura"), QStringLiteral("Viatura"), 1680, todas, pesquisa(&PesquisaCodigos::Viatura));
    codigo(QStringLiteral("Agencia"), QStringLiteral("Agência"), 2040, todas, pesquisa(&PesquisaCodigos::Agencias));
    // Hotels of every zone: no place narrows them here.
    codigo(QStringLiteral("Hotel"), QStringLiteral("Hotel"), 2400, todos,
           [](ParCodigo &par, bool browse, const QString &padrao) {
               // Hoteis takes a place argument that the pesquisa() helper has no slot for, so the
               // lookup is wrapped by hand with that argument left blank.
               PesquisaCodigos::partilhado().Hoteis(par, browse, QString(), FragmentoSql(), padrao);
           });
    // Origin and destination use the same lookup; only the field names tell their boxes apart.
    codigo(QStringLiteral("ItinerarioOrigem"), QStringLiteral("Itinerário Origem"), 2760, todos,
           pesquisa(&PesquisaCodigos::Itinerarios));
    codigo(QStringLiteral("ItinerarioDestino"), QStringLiteral("Itinerário Destino"), 3120, todos,
           pesquisa(&PesquisaCodigos::Itinerarios));
    std::tie(m_dataInicial, m_dataFinal) = datas(QStringLiteral("Data Inicial/Final - Viagem"), 3480);
    fechaDisposicao(4320, 4440, 8940, 5160);
}

DiarioViagens::Filtros frmImpDiarioViagens::filtros() const
{
    DiarioViagens::Filtros f;
    // caixaCodigo() returns null for a name that was not registered, and the result is used
    // unchecked, so these names must match the constructor's exactly.
    f.passageiro = caixaCodigo(QStringLiteral("Passageiro"))->text();
    f.motivo = caixaCodigo(QStringLiteral("MotivoViagem"))->text();
    f.estadoBilhete = caixaCodigo(QStringLiteral("EstadoBilhete"))->text();
    f.seguradora = caixaCodigo(QStringLiteral("Seguradora"))->text();
    f.viatura = caixaCodigo(QStringLiteral("Viatura"))->text();
    f.agencia = caixaCodigo(QStringLiteral("Agencia"))->text();
    f.hotel = caixaCodigo(QStringLiteral("Hotel"))->text();
    f.origem = caixaCodigo(QStringLiteral("ItinerarioOrigem"))->text();
    f.destino = caixaCodigo(QStringLiteral("ItinerarioDestino"))->text();
    // Conversion is done only when the control has content; otherwise the filter's date stays as
    // the structure initialises it.
    if (!m_dataInicial->Conteudo().trimmed().isEmpty())
        f.dataInicial = m_dataInicial->ConteudoAMD();
    if (!m_dataFinal->Conteudo().trimmed().isEmpty())
        f.dataFinal = m_dataFinal->ConteudoAMD();
    return f;
}

std::unique_ptr<Listagem> frmImpDiarioViagens::listagem()
{
    // Nothing is checked beforehand, so a print with every filter blank still builds a listing.
    return std::make_unique<DiarioViagensListagem>(QSqlDatabase::database(LigacaoGeral, false), filtros(),
                                                   fraseDatas());
}
