// Built, never run: linking it proves that the stores need no widget library (see
// CMakeLists.txt beside this file).
int main()
{
    return 0;
}
