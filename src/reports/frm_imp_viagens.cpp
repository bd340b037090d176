/*
 * Lays out the trip listing's filters and turns their contents into the RelacaoViagens::Filtros
 * that the report is built from. The constructor creates each code box under a name and filtros()
 * finds it again by that same text, so a renamed box must be changed in both places. listagem()
 * reads the filters and the date phrase when it is called, so a listing reflects the fields as
 * they stand at that moment.
 */
#include "reports/frm_imp_viagens.h"

#include "controls/edatas.h"
#include "controls/selopta.h"
#include "lists/pesquisa_codigos.h"
#include "reports/relacao_viagens.h"
#include "util/sessao.h"

#include <QLineEdit>
#include <QSqlDatabase>

namespace {
// Entries are key:label pairs closed by semicolons. The key is itself a comma-separated column
// list, so commas belong to the key and only a semicolon starts the next entry.
const QString Ordens = QStringLiteral("MovViagens.Data,TabPassageiros.Designacao:Por Data/Passageiro;"
                                      "TabPassageiros.Designacao,MovViagens.Data:Por Passageiro/Data;");
// The first entry has nothing before its colon: its key is empty, which is the value the
// constructor selects at the start.
const QString Despesas = QStringLiteral(":Todas as Situações;0:Apenas Sem Despesas;1:Apenas Com Despesas;");
} // namespace

frmImpViagens::frmImpViagens(QWidget *parent)
    : EcraListagem(QStringLiteral("frmImpViagens"), QStringLiteral("Relação de Viagens"), parent)
{
    m_ordem = opcoes(QStringLiteral("eselOrder"), QStringLiteral("Ordenação dos registos"), 120, Ordens,
                     RelacaoViagens::OrdemDataPassageiro);
    // The code boxes sit 360 twips apart, from 720 to 2520, and the dates follow at 2880; a new
    // row means moving everything below it, including the figures given to fechaDisposicao.
    codigo(QStringLiteral("Passageiro"), QStringLiteral("Passageiro"), 720, QStringLiteral("Todos"),
           pesquisa(&PesquisaCodigos::Passageiro));
    codigo(QStringLiteral("MotivoViagem"), QStringLiteral("Motivo da Viagem"), 1080, QStringLiteral("Todos"),
           pesquisa(&PesquisaCodigos::MotivoViagem));
    codigo(QStringLiteral("EstadoBilhete"), QStringLiteral("Estado do Bilhete"), 1440, QStringLiteral("Todos"),
           pesquisa(&PesquisaCodigos::EstadosBilhete));
    codigo(QStringLiteral("Seguradora"), QStringLiteral("Seguradora"), 1800, QStringLiteral("Todas"),
           pesquisa(&PesquisaCodigos::Seguradoras));
    codigo(QStringLiteral("Viatura"), QStringLiteral("Viatura"), 2160, QStringLiteral("Todas"),
           pesquisa(&PesquisaCodigos::Viatura));
    codigo(QStringLiteral("Agencia"), QStringLiteral("Agência"), 2520, QStringLiteral("Todas"),
           pesquisa(&PesquisaCodigos::Agencias));
    std::tie(m_dataInicial, m_dataFinal) = datas(QStringLiteral("Data Inicial/Final - Viagem"), 2880);
    m_despesas = opcoes(QStringLiteral("eselControloDespesas"), QStringLiteral("Controlo Despesas"), 3360, Despesas,
                        QString());
    fechaDisposicao(4320, 4440, 8940, 5175);
}

RelacaoViagens::Filtros frmImpViagens::filtros() const
{
    RelacaoViagens::Filtros f;
    f.passageiro = caixaCodigo(QStringLiteral("Passageiro"))->text();
    f.motivo = caixaCodigo(QStringLiteral("MotivoViagem"))->text();
    f.estadoBilhete = caixaCodigo(QStringLiteral("EstadoBilhete"))->text();
    f.seguradora = caixaCodigo(QStringLiteral("Seguradora"))->text();
    f.viatura = caixaCodigo(QStringLiteral("Viatura"))->text();
    f.agencia = caixaCodigo(QStringLiteral("Agencia"))->text();
    // A blank date is not converted: the filter field keeps the value it was constructed with, so
    // either end of the period can be left open separately.
    if (!m_dataInicial->Conteudo().trimmed().isEmpty())
        f.dataInicial = m_dataInicial->ConteudoAMD();
    if (!m_dataFinal->Conteudo().trimmed().isEmpty())
        f.dataFinal = m_dataFinal->ConteudoAMD();
    f.despesas = m_despesas->chave();
    f.ordem = m_ordem->chave();
    return f;
}

std::unique_ptr<Listagem> frmImpViagens::listagem()
{
    return std::make_unique<RelacaoViagensListagem>(QSqlDatabase::database(LigacaoGeral, false), filtros(),
                                                    fraseDatas());
}
