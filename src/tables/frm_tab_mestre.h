#pragma once
// The master-table screen: a grid of the table's records on the left, the shown record's
// fields on the right; add under the next code, save, delete what nothing uses, search. One
// class for every master, told by its description; the insurers, passengers and users screens
// add their parts through the hooks below.

#include "tables/descricao_mestre.h"
#include "tables/mestre_dados.h"

#include <QList>
#include <QString>
#include <QWidget>

class GridView;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSqlRecord;

class frmTabMestre : public QWidget {
    Q_OBJECT
public:
    // Builds the screen without reading anything.
    explicit frmTabMestre(const DescricaoMestre &descricao, QWidget *parent = nullptr);
    ~frmTabMestre() override;

    // The load step: nothing while screens are built for the rights inventory.
    void Carrega();
    // Reloads the grid (a non-blank search text keeps only the rows that contain it), selects
    // the row of `codigo` (exact) or else the last row, and shows it. A grid that cannot be read
    // ends empty with the fields cleared.
    void CarregaGrelha(const QString &pesquisa, const QString &codigo);
    // Empties the record's fields; the search box and the mode stay.
    void LimpaCampos();

    // The buttons and the grid's events.
    void Mostra();
    void Adicionar();
    void ProximoCodigo();
    void ValidaCodigo();
    void Gravar();
    void Eliminar();
    void Pesquisar();
    void OrdenaColuna(int coluna);

    // Add mode: the code box is enabled.
    bool modoAdicao() const;
    // The record shown (0 when none).
    qint64 numRegistoMostrado() const { return m_numRegisto; }

    const DescricaoMestre &descricao() const { return m_d; }
    GridView *grelha() const { return m_grelha; }
    QLineEdit *caixaCodigo() const { return m_codigo; }
    QLineEdit *caixaDesignacao() const { return m_designacao; }
    QPlainTextEdit *caixaObservacoes() const { return m_observacoes; }
    QLineEdit *caixaPesquisa() const { return m_pesquisa; }
    QPushButton *botaoGravar() const { return m_gravar; }
    QWidget *campo(const QString &controlo) const;

protected:
    bool eventFilter(QObject *obj, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    // Hooks of the screens that do more.
    virtual void aoCarregar() {}
    // After the load's grid and decoration.
    virtual void depoisDeCarregar() {}
    virtual void aoMostrar(const QSqlRecord &) {}
    virtual void aoLimpar() {}
    virtual void aoAdicionar() {}
    // A blank code at save: the family's message and the focus on the code box.
    virtual void codigoEmFalta();
    // Checks after the family's; false stops the save (having said why).
    virtual bool validaGravar() { return true; }
    // Columns the screen writes beyond the described fields.
    virtual QList<ValorCampo> valoresExtra() const { return {}; }
    virtual DadosMestre::Passo passoGravar() { return {}; }
    virtual DadosMestre::Passo passoEliminar() { return {}; }
    // The record was kept because it has history ("Registo com Histórico." has been shown).
    virtual void eliminacaoRecusada(qint64) {}
    // After a committed save, before the reload.
    virtual void depoisDeGravar(const QString &) {}
    // After a committed delete, before the reload.
    virtual void depoisDeEliminar(const QString &) {}
    // The log's description: code + "/" + designation.
    virtual QString descricaoLog() const;
    // The code the save and the checks use.
    QString codigoNormalizado() const;

    void setModoAdicao(bool adicao);
    void poeNoLugar(QWidget *w, int x, int y, int largura, int altura);
    QPushButton *botao(const char *nome, const QString &texto, int x, int y, int largura = 1575, int altura = 615);
    QLabel *rotulo(const QString &texto, int x, int y, int largura = 1575, int altura = 255);

private:
    void constroi();
    void constroiCampo(const CampoMestre &c);
    void preencheListas();
    QList<ValorCampo> valoresDosCampos() const;
    void mostraCampos(const QSqlRecord &r);
    void limpaCampo(const CampoMestre &c, QWidget *w);
    int colunaDe(const QString &campo) const;

    const DescricaoMestre &m_d;
    DadosMestre m_dados;
    GridView *m_grelha = nullptr;
    QLineEdit *m_codigo = nullptr;
    QPushButton *m_proximo = nullptr;
    QLineEdit *m_designacao = nullptr;
    QPlainTextEdit *m_observacoes = nullptr;
    QLineEdit *m_pesquisa = nullptr;
    QPushButton *m_gravar = nullptr;
    QPushButton *m_pesquisar = nullptr;
    QPushButton *m_adicionar = nullptr;
    QPushButton *m_eliminar = nullptr;
    QPushButton *m_fechar = nullptr;
    QList<QWidget *> m_campos; // one per described field, in order (labels too)

    qint64 m_numRegisto = 0;
    QString m_versao; // of the record shown: a save over another version is refused
    bool m_aCarregar = false;
    bool m_aValidar = false;
    bool m_aFechar = false;
};
