#pragma once
// frmSegurancas: the table-level copy of the company database into a zip archive in a folder
// of the user's choice, and the restore of ticked tables from such an archive after an
// authorising login and a check of the company it comes from. Opened from the menu, or by the
// schedule (ShowFormSeg) preset to a copy.

#include "backup/frm_pede_util_password.h"

#include <QColor>
#include <QDialog>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class GridView;
class QFileSystemModel;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTemporaryDir;
class QTreeView;
struct RegistoLogSegurancas;
namespace EmpresaCompleta {
class ArquivoCopia;
struct Reposicao;
}

class frmSegurancas : public QDialog {
    Q_OBJECT
public:
    static inline const QString Caption = QStringLiteral("Seguranças e Reposição da Base de Dados");
    static inline const QColor CorReposicao = QColor(192, 0, 0);

    explicit frmSegurancas(QWidget *parent = nullptr);
    ~frmSegurancas() override;

    // The load: columns, remembered folder, the table list with counts.
    void Carrega();
    // Prepares the screen for the schedule (or a restore) and shows it modally.
    Q_INVOKABLE void ShowFormSeg(const QString &EmpresaName, bool Repoe, bool DaAgenda);
    void preparaFormSeg(const QString &EmpresaName, bool Repoe, bool DaAgenda);
    // The unattended copy into the remembered folder.
    void ShowSegProposta(const QString &EmpresaName);
    void CarregaTabelas();

    // The seams a run asks: the restore's authorising login and the company confirmation.
    std::function<std::optional<AutorizacaoRestauro>(const QString &msg, const QColor &cor)> pedeAutorizacao;
    std::function<bool(const QString &codigo, const QString &nome)> confirmaEmpresa;

    // The chosen folder, and choosing one (as the folder tree does).
    QString pasta() const;
    void setPasta(const QString &caminho);

    // From a start until its run has ended (a whole restore goes on after cmdExecutar_Click returns).
    bool EmExecucao() const { return m_emExecucao; }
    bool DaAgenda() const { return m_daAgenda; }

    QLabel *lblStatus() const { return m_lblStatus; }
    QLabel *lblMsg() const { return m_lblMsg; }
    QLabel *lblNomeEmpresa() const { return m_lblNomeEmpresa; }
    GridView *lvwTabelas() const { return m_lvwTabelas; }
    QRadioButton *optSeguranca() const { return m_optSeguranca; }
    QRadioButton *optReposicao() const { return m_optReposicao; }
    QRadioButton *optCompleta() const { return m_optCompleta; }
    QRadioButton *optTabelas() const { return m_optTabelas; }
    QPushButton *cmdExecutar() const { return m_cmdExecutar; }
    QPushButton *cmdLog() const { return m_cmdLog; }
    QPushButton *cmdAlterarAgenda() const { return m_cmdAlterarAgenda; }

public Q_SLOTS:
    void cmdExecutar_Click();
    void cmdFechar_Click();
    void cmdLog_Click();
    void cmdAlterarAgenda_Click();
    void mnuInverteSel_Click();
    void mnuLigarTodos_Click();
    void mnuDesligaTodos_Click();
    // The zip's progress: the percentage in the status line when it changes.
    void progresso(const QString &item, int percentagem);
    void XML_AccaoActual(const QString &strMsg);

Q_SIGNALS:
    // A run started by cmdExecutar_Click has ended, whatever its outcome.
    void execucaoTerminada();

protected:
    void closeEvent(QCloseEvent *e) override;
    void reject() override;
    bool eventFilter(QObject *obj, QEvent *e) override;

private:
    struct Execucao;
    struct ReposicaoEmCurso;
    void constroi();
    void mostraMenu(const QPoint &global);
    void estado(const QString &texto);
    // Rows walked first to last: the ticked count and the exclusion list.
    int exclusoes(const QString &inicio, QString &lista) const;
    // The roads; nothing when the run ended before its log entry.
    std::optional<bool> copiaTabelas(Execucao &x);
    std::optional<bool> reposicaoTabelas(Execucao &x);
    std::optional<bool> copiaCompleta(Execucao &x);
    std::optional<bool> reposicaoCompleta(Execucao &x);
    // The checks and confirmations, then the restore started (true): `x` and `arquivo` go with it.
    bool comecaImportacao(Execucao &x, std::unique_ptr<EmpresaCompleta::ArquivoCopia> &arquivo);
    // The whole restore's end: told, then the run's end.
    void reposicaoConcluida();
    // True when restored, false when not (told), nothing when the reconnection tells what became
    // of it; `feita` when the restored company is live.
    std::optional<bool> importacaoFeita(const EmpresaCompleta::Reposicao &r, bool &feita);
    // The run's end after its road: the log entry, the schedule's close.
    void terminaExecucao(Execucao &x, std::optional<bool> sucesso, bool copia);
    // What a run threw, told (`x` names the archive when memory ran out).
    void reportaExcepcao(const Execucao &x, const std::exception_ptr &e);
    void fimExecucao();
    void configuraTransferencia(class CImportExportXML &xml, const Execucao &x, const QString &zip, const QString &excluir);

    QLabel *m_lblNomeEmpresa;
    QLabel *m_lblStatus;
    QLabel *m_lblMsg;
    QRadioButton *m_optSeguranca;
    QRadioButton *m_optReposicao;
    QRadioButton *m_optCompleta;
    QRadioButton *m_optTabelas;
    GridView *m_lvwTabelas;
    QPushButton *m_cmdLog;
    QPushButton *m_cmdAlterarAgenda;
    QTreeView *m_dirLocal;
    QFileSystemModel *m_pastas;
    QLineEdit *m_txtCaminho;
    QPushButton *m_cmdExecutar;
    QPushButton *m_cmdFechar;

    bool m_emExecucao = false;
    std::unique_ptr<ReposicaoEmCurso> m_reposicao;
    bool m_propostaAutomatica = false;
    bool m_daAgenda = false;
    int m_ultimaPercentagem = 0;
    QString m_pasta;
};
