#ifndef DRAGLINEEDIT_H
#define DRAGLINEEDIT_H

#include <QLineEdit>

// The directory field: takes the path of a dropped file-manager item, never dropped text.
class DragLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit DragLineEdit(QWidget *parent = nullptr);
    ~DragLineEdit() override;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

#endif
