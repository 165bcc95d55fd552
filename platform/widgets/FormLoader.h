#pragma once

#include <QUiLoader>

class TForm;

// Reads a form description into an existing form: the description's top-level widget is the
// form itself, its controls are created on the form's client area, and our own control classes
// (TButton, TLabel, TOutline, TOpenDialog) are made by name.
class FormLoader : public QUiLoader
{
public:
    explicit FormLoader(TForm &form);

    QWidget *createWidget(const QString &className, QWidget *parent, const QString &name) override;

private:
    TForm &form_;
};
