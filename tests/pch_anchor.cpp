// Holds the precompiled header that the Qt test programs reuse.
int main()
{
    return 0;
}
