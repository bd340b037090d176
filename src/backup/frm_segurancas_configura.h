#pragma once
// frmSegurancasConfigura: the schedule of the proposed copies: to whom, at entry or exit, on
// which days and from which hour.

#include <QDialog>
#include <QString>

#include <array>
#include <memory>

class CListViewManager;
class EHoras;
class GridView;
class LeituraLimitada;
class QCheckBox;
class QFrame;
class QPushButton;
class QRadioButton;
class SelOpta;

class frmSegurancasConfigura : public QDialog {
    Q_OBJECT
public:
    static inline const QString Caption = QStringLiteral("Configuração de Cópias de Segurança propostas pela aplicação");

    explicit frmSegurancasConfigura(QWidget *parent = nullptr);
    ~frmSegurancasConfigura() override;

    void Carrega();

    SelOpta *eselEntrada_Saida() const { return m_entradaSaida; }
    GridView *lvwUtilizadores() const { return m_lvwUtilizadores; }
    QRadioButton *optDia_Semana(int i) const { return m_optDia[static_cast<std::size_t>(i)]; }
    QCheckBox *chkDia(int i) const { return m_dias[static_cast<std::size_t>(i)]; } // 0 Segunda ... 6 Domingo
    QFrame *fraSemana() const { return m_fraSemana; }
    EHoras *ehorHora() const { return m_hora; }

public Q_SLOTS:
    void cmdGravar_Click();
    void cmdFechar_Click();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    // The schedule read within `leitura`'s bound into the fields, its version kept for the save.
    void mostraAgenda(LeituraLimitada &leitura);

    SelOpta *m_entradaSaida;
    GridView *m_lvwUtilizadores;
    std::array<QRadioButton *, 2> m_optDia{};
    QFrame *m_fraSemana;
    std::array<QCheckBox *, 7> m_dias{};
    EHoras *m_hora;
    QPushButton *m_cmdGravar;
    QPushButton *m_cmdFechar;
    std::unique_ptr<CListViewManager> m_lista;
    // Of the schedule shown ("" none): a save over another version is refused.
    QString m_versao;
};
