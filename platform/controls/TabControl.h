#pragma once

#include <QWidget>
#include <vector>

class QTabBar;

namespace controls {

// A tab control. Without items it is a framed panel: the controls inside are placed relative to its top left.
// With items it shows a tab strip at the top and a page per item below it; controls on a page (placed relative
// to the page) show only while that item is selected, controls placed on the tab control itself always show.
class TabControl : public QWidget
{
    Q_OBJECT
public:
    TabControl(QWidget* parent, const QString& name);

    int addItem(const QString& caption); // the new item's index
    int itemCount() const { return static_cast<int>(m_pages.size()); }
    void setItemCaption(int index, const QString& caption);
    QString itemCaption(int index) const;
    int selectedItem() const; // -1 without items
    void setSelectedItem(int index);
    // A hidden item keeps its page and index but shows no tab; hiding the selected item selects a visible one.
    void setItemVisible(int index, bool visible);
    bool isItemVisible(int index) const;
    QWidget* page(int index) const;
    // The area inside the frame, below the tab strip, in the control's pixels.
    QRect pageRect() const;

signals:
    void selectedChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutParts();
    void showSelectedPage();

    QTabBar* m_bar = nullptr;
    std::vector<QWidget*> m_pages;
};

} // namespace controls
