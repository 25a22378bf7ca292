// ZymAgent, the import and filing agent.
#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ZymAgent"));
    return 0;
}
