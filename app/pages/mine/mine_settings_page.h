#pragma once

#include <QWidget>

namespace orvat {

class MineDetailScaffold;
class MineMenuSection;

// "设置": the account and notification entries in one section, help and
// about in a second. Each opens its page with a guarded push, so a second tap
// while that navigation runs opens nothing.
class MineSettingsPage : public QWidget
{
    Q_OBJECT
public:
    explicit MineSettingsPage(QWidget *parent = nullptr);

    MineDetailScaffold *scaffold() const { return m_scaffold; }
    MineMenuSection *accountSection() const { return m_account; }
    MineMenuSection *supportSection() const { return m_support; }
    // "头像装扮" and "主页主题".
    MineMenuSection *appearanceSection() const { return m_appearance; }

private:
    void open(const QString &location);

    MineDetailScaffold *m_scaffold;
    MineMenuSection *m_account;
    MineMenuSection *m_support;
    MineMenuSection *m_appearance;
};

} // namespace orvat
