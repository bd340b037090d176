#pragma once
// The screen every report shares: filter rows laid out in twips, a rule, "&Imprimir" and
// "&Fechar"; the load (icon, decoration, option lists, tick list) and the print, which hands
// the report the screen builds to the listing run (listagem_corrida.h).
//
// A report screen plugs in as a small subclass:
//   - its constructor passes form name and caption, adds its rows top-down with codigo(),
//     datas(), opcoes(), texto(), marca(), rotulo() and listaCentros(), and ends with
//     fechaDisposicao(rule y, buttons y, width, height);
//   - it overrides listagem() to build its Listagem from the fields as they stand (nullptr
//     ends the print after a message of the screen's own);
//   - where its load order differs it overrides carregaCampos() (default: each option list's
//     list then key, in the order added, then the tick list);
//   - it registers in ecras_reports.cpp with registaEcraListagem<T>(registo, u"frmX").
// Tests set the output through setSaida() (the chooser's answer, the document, cancel, show).

#include "reports/listagem_corrida.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class Edatas;
class ListaCentrosCusto;
class ParCodigo;
class PesquisaCodigos;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SelOpta;
struct FragmentoSql;

class EcraListagem : public QWidget {
    Q_OBJECT
public:
    // The lookup behind a code field: fills the box and the label, `padrao` when both end blank.
    using PesquisaCodigo = std::function<void(ParCodigo &par, bool browse, const QString &padrao)>;
    // One of the lookups of PesquisaCodigos that take an extra condition and the default word.
    using MembroPesquisa = void (PesquisaCodigos::*)(ParCodigo &, bool, FragmentoSql, const QString &);
    static PesquisaCodigo pesquisa(MembroPesquisa membro);

    // The load (nothing in inventory mode).
    void Carrega();

    void cmdImprimir_Click();
    void cmdFechar_Click();

    // Where the prints go (tests); the program's own by default.
    void setSaida(SaidaListagem saida) { m_saida = std::move(saida); }
    // How the last print ended.
    FimListagem ultimoFim() const { return m_ultimoFim; }

    // The code box of a field ("Passageiro" → txtPassageiro), or nullptr.
    QLineEdit *caixaCodigo(const QString &campo) const;
    QLabel *rotuloCodigo(const QString &campo) const;
    // The date phrase of the two date controls (" entre a e b", ...).
    QString fraseDatas() const;
    // The same for any pair.
    static QString fraseDatas(const Edatas *inicial, const Edatas *final);
    // The stored form of a date control's date, or "" while it shows none.
    static QString dataAMD(const Edatas *data);

protected:
    EcraListagem(const QString &form, const QString &caption, QWidget *parent);

    // A code filter: caption label, box txt<campo>, "..." cmd<campo>, label lbl<campo>.
    QLineEdit *codigo(const QString &campo, const QString &legenda, int y, const QString &padrao,
                      PesquisaCodigo pesquisa);
    // Two date controls side by side (x 2040 and 3720) under one caption label; `sufixo` ends
    // their names (edatDataInicial<sufixo>, edatDataFinal<sufixo>).
    std::pair<Edatas *, Edatas *> datas(const QString &legenda, int y, const QString &sufixo = QString(),
                                        const QString &dica = QString());
    // An option list loaded at load time with `lista`, then `chave`.
    SelOpta *opcoes(const QString &nome, const QString &legenda, int y, const QString &lista, const QString &chave,
                    int x = 2040, int largura = 6735);
    QLineEdit *texto(const QString &nome, const QString &legenda, int y, int maximo);
    QCheckBox *marca(const QString &nome, const QString &legenda, int x, int y, int largura = 3375);
    QLabel *rotulo(const QString &texto, int x, int y, int largura = 1935);
    ListaCentrosCusto *listaCentros(const QString &legenda, int xLegenda, int yLegenda, int x, int y, int largura,
                                    int altura);
    // The rule, the two buttons and the screen's fixed size; the tab order: the tagged
    // controls as added, "&Imprimir", "&Fechar", then the "..." buttons.
    void fechaDisposicao(int yRegua, int yBotoes, int largura, int altura);

    // The report as the fields stand; nullptr ends the print quietly.
    virtual std::unique_ptr<Listagem> listagem() = 0;
    virtual void carregaCampos();

    ListaCentrosCusto *lvwCCusto() const { return m_centros; }
    const QString &caption() const { return m_caption; }
    int px(int twips, Qt::Orientation o = Qt::Vertical) const;

    bool eventFilter(QObject *obj, QEvent *event) override;

private:
    struct CampoCodigo {
        QString campo;
        QLineEdit *caixa;
        QLabel *rotulo;
        QString padrao;
        PesquisaCodigo pesquisa;
    };
    struct CampoOpcoes {
        SelOpta *lista;
        QString opcoes, chave;
    };
    void procura(const CampoCodigo &c, bool browse);
    QLabel *legendaLinha(const QString &texto, int y);
    void etiqueta(QWidget *w);

    QString m_caption;
    std::vector<CampoCodigo> m_codigos;
    std::vector<CampoOpcoes> m_opcoes;
    std::vector<QWidget *> m_etiquetados;
    std::vector<QPushButton *> m_reticencias;
    Edatas *m_dataInicial = nullptr;
    Edatas *m_dataFinal = nullptr;
    ListaCentrosCusto *m_centros = nullptr;
    QPushButton *m_cmdImprimir = nullptr;
    QPushButton *m_cmdFechar = nullptr;
    SaidaListagem m_saida;
    FimListagem m_ultimoFim = FimListagem::SemRegistos;
};
