/*
 * Adds a document button to the passenger screen and ties the attached documents to the record's
 * life. The button shows with a record on screen and hides while one is added; the save and delete
 * steps touch the documents.
 */
#include "tables/frm_tab_passageiros.h"

#include "lists/historico_documentos.h"
#include "lists/historico_documentos_entrada.h"
#include "tables/passageiros_dados.h"

#include <QLineEdit>
#include <QPushButton>

frmTabPassageiros::frmTabPassageiros(QWidget *parent) : frmTabMestre(DescricoesMestres::passageiros(), parent)
{
    m_ficheiros = botao("cmdFicheiros", QStringLiteral("&Doc. Anexos"), 10920, 6120);
    m_ficheiros->setToolTip(QStringLiteral("Documentos Anexos"));
    connect(m_ficheiros, &QPushButton::clicked, this, &frmTabPassageiros::Ficheiros);
}

void frmTabPassageiros::Ficheiros()
{
    // The key comes from the code box at the moment of the click, so the list follows the
    // passenger on screen.
    frmHistDocBin::ShowDocumentos(PassageirosDados::chaveDocumentos(caixaCodigo()->text()),
                                  QStringLiteral("Histórico de Documentos do Passageiro"), QStringLiteral("Assunto..."));
}

void frmTabPassageiros::aoMostrar(const QSqlRecord &) { m_ficheiros->show(); }

// A passenger not saved yet has no documents to open.
void frmTabPassageiros::aoAdicionar() { m_ficheiros->hide(); }

DadosMestre::Passo frmTabPassageiros::passoGravar()
{
    // DadosMestre::grava runs this before it commits.
    return [](const QSqlDatabase &db, qint64, const QString &codigo) {
        PassageirosDados::marcaDocumentosGravados(db, codigo);
    };
}

DadosMestre::Passo frmTabPassageiros::passoEliminar()
{
    return [](const QSqlDatabase &db, qint64, const QString &codigo) { PassageirosDados::eliminaDocumentos(db, codigo); };
}
