#pragma once
// WVSPrint, the preview window of a report: the page view over the document, the zoom list,
// page navigation, and the toolbar that prints (with or without the printer dialog), finds,
// and exports through the output roads.

#include "report/documento_relatorio.h"
#include "report/janela_previsao.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QGroupBox;
class QPushButton;
class FicheiroRegisto;
class QToolBar;
class PageView;

class WVSPrint : public QDialog, public JanelaPrevisao {
    Q_OBJECT
public:
    explicit WVSPrint(const QString &titulo = QString(), QWidget *parent = nullptr);
    ~WVSPrint() override;

    // JanelaPrevisao
    ReportDocument &documento() override { return m_doc; }
    void setFileNameExcel(const QString &ficheiro) override { m_ficheiroExcel = ficheiro; }
    void tomaPastaItens(std::shared_ptr<FicheiroRegisto> pasta) override;
    void maximiza() override;
    void mostraModal() override;
    void mostraSemModo() override;
    void fecha() override;
    bool mostraDuranteDesenho(bool maximizar, int modoZoom) override;
    bool fechadaDuranteDesenho() const override { return m_desenhando && !isVisible(); }

    QString fileNameExcel() const { return m_ficheiroExcel; }
    // Page label and navigation buttons from the document.
    void ActLabelPag();
    // Toolbar command by its 1-based index (2 close, 4 print with dialog, 6 print, 8 find,
    // 10 PDF, 12 spreadsheet, 14 spreadsheet without headers and footers).
    void botao(int indice);
    QAction *accao(int indice) const;

    // How the window prints (the printer dialog first when asked); tests put a spy here.
    using Impressao = std::function<bool(ReportDocument &doc, bool dialogo, QWidget *janela)>;
    void setImpressao(Impressao f) { m_impressao = std::move(f); }

    PageView *VP() const { return m_vista; }
    QComboBox *cmbZoom() const { return m_zoom; }
    QGroupBox *fraButPag() const { return m_paginas; }
    QPushButton *cmdFirst() const { return m_primeira; }
    QPushButton *cmdPrev() const { return m_anterior; }
    QPushButton *cmdNext() const { return m_seguinte; }
    QPushButton *cmdLast() const { return m_ultima; }

    // The zoom list entry of a zoom mode, and back.
    static int entradaDoModo(int modo);
    static int modoDaEntrada(int entrada);

    // Builds a hidden preview window for the report surface.
    static std::unique_ptr<JanelaPrevisao> cria(const QString &titulo);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void constroi();
    void vaiPara(int pagina);
    void sincronizaZoom();
    bool tecla(QKeyEvent *k);
    bool registoPronto();
    void activaSaidas(bool activas);
    void retomaActivacao();

    ReportDocument m_doc;
    QToolBar *m_barra = nullptr;
    QList<QAction *> m_accoes; // index 0 = button 1
    QComboBox *m_zoom = nullptr;
    QGroupBox *m_paginas = nullptr;
    QPushButton *m_primeira = nullptr;
    QPushButton *m_anterior = nullptr;
    QPushButton *m_seguinte = nullptr;
    QPushButton *m_ultima = nullptr;
    PageView *m_vista = nullptr;
    QString m_ficheiroExcel;
    std::shared_ptr<FicheiroRegisto> m_pastaItens;
    bool m_pronto = false;
    bool m_sincronizando = false;
    bool m_desenhando = false; // shown while the surface still draws: no output yet
    Impressao m_impressao;
};
