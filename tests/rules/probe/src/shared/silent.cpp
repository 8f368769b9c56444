// A planted breach of the rules check: a catch that does nothing with the error.
void probe()
{
    try {
        work();
    } catch (const Error&) {
        // nothing is done with it
    }
}
