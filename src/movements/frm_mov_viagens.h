#pragma once
// `frmMovViagens`, "Movimentos de Viagens": the trip list with its ticket-state filter and
// search on the left, the shown trip (codes, flags, legs, costs, cost-centre split, days) on
// the right, and its save, new, duplicate and delete. The leg, cost and split dialogs and the
// e-mails are reached through `DialogosViagem`.

#include "movements/viagens_dados.h"
#include "movements/viagens_dialogos.h"
#include "movements/viagens_gravacao.h"
#include "movements/viagens_grelhas.h"

#include <QWidget>

#include <array>
#include <memory>

class Edatas;
class GridView;
class ParCodigoWidgets;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSqlDatabase;

class frmMovViagens final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *Caption = "Movimentos de Viagens";

    // Builds the screen without reading anything.
    explicit frmMovViagens(std::unique_ptr<DialogosViagem> dialogos = DialogosViagemPrograma(),
                           QWidget *parent = nullptr);
    ~frmMovViagens() override;

    // The load: lists, ticket states and the saved filter, then the trip list (nothing in
    // inventory mode). Every step's failure is passed over.
    void Carrega();

    // Reloads the trip list and shows `processo` when listed, else the last trip.
    void CarregaGrelha(const QString &processo);
    // Shows the trip of the list's selected row.
    void MostraViagemSeleccionada();
    void LimpaCampos();
    void CarregaCustos(const Viagens::CustosViagem &custos);
    void CalculaDiasViagem_Local();
    void CalculaCustosLocais();

    // The buttons.
    void cmdPesquisar_Click();
    void chkPesquisa_Click();
    void cmdGravar_Click();
    void cmdAdicionar_Click();
    void cmdDesmultiplicar_Click();
    void cmdEliminar_Click();
    void cmdFicheiros_Click();
    void cmdAdicionarItinerario_Click();
    void cmdAlterarItinerario_Click();
    void cmdEliminarItinerario_Click();
    void cmdDefinirCustos_Click();
    void cmdDefinirCCustos_Click();
    void cmdFechar_Click();

    // The controls, for the dialogs, the e-mails and the tests.
    struct Controlos {
        GridView *lvwTabela = nullptr;
        QFrame *fraPesquisa = nullptr;
        GridView *lvwEstadosBilhete = nullptr;
        QPushButton *chkPesquisa = nullptr;
        QLineEdit *txtPesquisa = nullptr;
        QPushButton *cmdPesquisar = nullptr;
        QLineEdit *txtPassageiro = nullptr, *txtMotivoViagem = nullptr, *txtEstadoBilhete = nullptr,
                  *txtSeguradora = nullptr, *txtViatura = nullptr, *txtAgencia = nullptr;
        QPushButton *cmdPassageiro = nullptr, *cmdMotivoViagem = nullptr, *cmdEstadoBilhete = nullptr,
                    *cmdSeguradora = nullptr, *cmdViatura = nullptr, *cmdAgencia = nullptr;
        QLabel *lblPassageiro = nullptr, *lblMotivoViagem = nullptr, *lblEstadoBilhete = nullptr,
               *lblSeguradora = nullptr, *lblViatura = nullptr, *lblAgencia = nullptr;
        QLineEdit *txtReservaEfectuadaPor = nullptr;
        QLineEdit *txtNumeroBilhete = nullptr;
        QPlainTextEdit *txtObservacoes = nullptr;
        Edatas *edatAlert_Data = nullptr;
        QCheckBox *chkAlert_Executado = nullptr;
        QLabel *lblIdProcesso = nullptr;
        QCheckBox *chkComViatura = nullptr, *chkComSeguro = nullptr, *chkComHotel = nullptr,
                  *chkComDespesas = nullptr, *chkComAdiantamento = nullptr;
        GridView *lvwCustos = nullptr;
        QPushButton *cmdAdicionarItinerario = nullptr, *cmdAlterarItinerario = nullptr,
                    *cmdEliminarItinerario = nullptr, *cmdDefinirCustos = nullptr, *cmdDefinirCCustos = nullptr;
        GridView *lvwViagens = nullptr;
        GridView *lvwCCusto = nullptr;
        QPushButton *cmdGravar = nullptr;
        QPushButton *cmdSendMail_Agencia = nullptr, *cmdSendMail_Hotel = nullptr, *cmdSendMail_Seguradora = nullptr,
                    *cmdSendMail_Passageiro = nullptr, *cmdSendMail_PassageiroCustos = nullptr;
        QPushButton *cmdFicheiros = nullptr;
        QLabel *lblDiasViagem = nullptr;
        QPushButton *cmdAdicionar = nullptr, *cmdDesmultiplicar = nullptr, *cmdEliminar = nullptr;
        QPushButton *cmdFechar = nullptr;
    };
    const Controlos &ui() const { return m_ui; }

    // Screen state.
    bool blnCarregandoGrelha() const { return m_carregandoGrelha; }
    bool blnCarregandoViagem() const { return m_carregandoViagem; }
    bool blnTeclaPremida() const { return m_teclaPremida; }
    bool blnEliminando() const { return m_eliminando; }
    qint16 intDiasViagem() const { return m_diasViagem; }
    QString strAdiantamentoModo() const { return m_adiantamentoModo; }

    // Called after each step of the save's transaction (tests hold or fail a step through it).
    void setObservadorGravacao(Viagens::ObservadorGravacao observador) { m_observador = std::move(observador); }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *obj, QEvent *event) override;

private:
    struct CodigoMestre;

    void constroi();
    void ligaEventos();
    void carregaEstados();
    void guardaFiltro();
    QStringList estadosMarcados() const;
    void procuraCodigo(int indice, bool comJanela);
    void mostraBotoesViagem(bool visiveis);
    // The trip on screen as the save takes it; nothing when a leg cell cannot be read (its
    // message shown and its row selected).
    std::optional<ViagemDados> recolheViagem();

    std::unique_ptr<DialogosViagem> m_dialogos;
    Controlos m_ui;
    std::vector<CodigoMestre> m_codigos;
    Viagens::ObservadorGravacao m_observador;

    bool m_carregandoGrelha = false;
    bool m_carregandoViagem = false;
    bool m_teclaPremida = false;
    bool m_eliminando = false;
    qint16 m_diasViagem = 0;
    QString m_adiantamentoModo;
    // The version of the stored trip shown, as read or as last saved here ("" for none).
    QString m_versao;
};
