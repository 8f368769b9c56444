// The rights of one object as rows of boxes: PermissionRow is one right (its
// caption and up to three boxes, Grant, Deny and Active); PermissionList a
// scrolling list with one row for every bit of its mask, whose columns are
// three bit sets. A click on Grant clears Deny of the same row and the other
// way round, and the list tells Changed; sets written by code tell nothing.
// The Active column only shows what the server says is in force.
#pragma once

#include <QtWidgets/QWidget>

#include <array>
#include <cstdint>

class QCheckBox;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace qel::admin {

class PermissionRow : public QWidget {
    Q_OBJECT
public:
    explicit PermissionRow(QWidget* parent = nullptr);

    QString caption() const;
    void setCaption(const QString& text);

    bool granted() const;
    bool denied() const;
    bool active() const;
    // Set from code: both may be ticked, nothing is told.
    void setGranted(bool on);
    void setDenied(bool on);
    void setActive(bool on);

    void setShown(bool grant, bool deny, bool active);
    QCheckBox* grantBox() const { return m_grant; }
    QCheckBox* denyBox() const { return m_deny; }
    QCheckBox* activeBox() const { return m_active; }

    // The width each box column takes (the widest column caption of the list).
    void setColumnWidth(int width);

Q_SIGNALS:
    void changed();

private:
    void clicked(QCheckBox* box, QCheckBox* twin);

    QLabel* m_label = nullptr;
    QCheckBox* m_grant = nullptr;
    QCheckBox* m_deny = nullptr;
    QCheckBox* m_active = nullptr;
    bool m_guard = false;
};

class PermissionList : public QWidget {
    Q_OBJECT
public:
    explicit PermissionList(QWidget* parent = nullptr);

    uint32_t accessMask() const { return m_mask; }
    // Rows for the bits of the mask; the same mask keeps the rows.
    void setAccessMask(uint32_t mask);
    // The caption of a bit's row (kept for a row made later).
    void setRightName(uint32_t bit, const QString& name);

    uint32_t granted() const { return m_sets[0]; }
    uint32_t denied() const { return m_sets[1]; }
    uint32_t active() const { return m_sets[2]; }
    void setGranted(uint32_t set);
    void setDenied(uint32_t set);
    void setActive(uint32_t set);

    void setShown(bool grant, bool deny, bool active);
    // The captions above the box columns ("Allow", "Deny", "Active").
    void setColumnTitles(const QString& grant, const QString& deny, const QString& active);
    void setRowsEnabled(bool on);

    // The row of a bit position (1..32), nullptr when none.
    PermissionRow* row(int position) const { return m_rows[std::size_t(position)]; }
    int rowCount() const;

Q_SIGNALS:
    void changed();

private:
    void apply(int column);
    void rowChanged(int position);
    void layoutColumns();

    uint32_t m_mask = 0;
    std::array<uint32_t, 3> m_sets{};
    std::array<QString, 33> m_names;
    std::array<PermissionRow*, 33> m_rows{};
    std::array<bool, 3> m_shown{true, true, true};
    QLabel* m_titles[3] = {};
    QLabel* m_empty = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
};

}  // namespace qel::admin
