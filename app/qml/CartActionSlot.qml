import QtQuick

Item {
    property var controllers: ({})
}
