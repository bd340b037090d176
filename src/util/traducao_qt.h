#pragma once
// Qt's own texts (the file chooser, the text fields' context menu, the standard buttons) in
// Portuguese: Portugal's translation first, Brazil's for what it lacks. The program keeps one
// for its whole run, made right after the application object.

#include <QTranslator>

class TraducaoQt {
public:
    TraducaoQt();
    ~TraducaoQt();
    TraducaoQt(const TraducaoQt &) = delete;
    TraducaoQt &operator=(const TraducaoQt &) = delete;

    // Whether each translation was found and installed.
    bool portugal() const { return m_portugal; }
    bool brasil() const { return m_brasil; }

private:
    QTranslator m_ptPT;
    QTranslator m_ptBR;
    bool m_portugal = false;
    bool m_brasil = false;
};
