// What one administrator password check costs: PBKDF2-HMAC-SHA256 at the iteration count new
// hashes are made with, through Qt's digestor. Run by hand: bench_password [ITERATIONS] [N].
#include "app/PasswordHash.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int iterations = argc > 1 ? std::atoi(argv[1]) : PasswordHash::kIterations;
    const int n = argc > 2 ? std::atoi(argv[2]) : 7;
    const QString stored = PasswordHash::Make("Adm1n pass", iterations);
    std::vector<qint64> ms;
    for (int i = 0; i < n; ++i) {
        QElapsedTimer t;
        t.start();
        if (!PasswordHash::Matches("Adm1n pass", stored))
            return 1;
        ms.push_back(t.elapsed());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("pbkdf2-sha256, %d iterations: one check %lld ms (median of %d; %lld..%lld)\n",
                iterations, static_cast<long long>(ms[ms.size() / 2]), n,
                static_cast<long long>(ms.front()), static_cast<long long>(ms.back()));
    return 0;
}
