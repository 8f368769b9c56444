// A planted breach of the rules check: a message loop of its own.
void probe()
{
    QCoreApplication::processEvents();
}
