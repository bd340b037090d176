#pragma once
// What the report surface needs of the preview window that it creates for a document of
// its own. The preview window implements it; tests may give a factory of their own.

#include <QString>

#include <functional>
#include <memory>

class FicheiroRegisto;
class ReportDocument;

class JanelaPrevisao {
public:
    virtual ~JanelaPrevisao() = default;
    virtual ReportDocument &documento() = 0;
    // The item-log file that the spreadsheet export reads.
    virtual void setFileNameExcel(const QString &ficheiro) = 0;
    // The log's folder, whose file may still be being written: the spreadsheet export waits
    // for it. A modeless preview is its last owner and deletes it when it closes.
    virtual void tomaPastaItens(std::shared_ptr<FicheiroRegisto> pasta) = 0;
    virtual void maximiza() = 0;
    // Shows the window and waits until the user closes it.
    virtual void mostraModal() = 0;
    virtual void mostraSemModo() = 0;
    // Closes the window if it is open.
    virtual void fecha() = 0;

    // Shows the window, modal, while the surface goes on drawing the rest of the document; its
    // outputs wait for mostraModal. False when this window cannot (then nothing is shown).
    virtual bool mostraDuranteDesenho(bool maximizar, int modoZoom)
    {
        (void)maximizar, (void)modoZoom;
        return false;
    }
    // The user closed the window shown while drawing: the drawing should stop.
    virtual bool fechadaDuranteDesenho() const { return false; }

    // Builds a hidden preview window captioned `titulo`.
    using Fabrica = std::function<std::unique_ptr<JanelaPrevisao>(const QString &titulo)>;
    static Fabrica fabrica();
    // Installs the factory (the preview window's at start, tests their own); returns the one replaced.
    static Fabrica instalarFabrica(Fabrica f);
};
