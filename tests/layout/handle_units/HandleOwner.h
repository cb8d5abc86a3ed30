#pragma once

#include <QList>

#include <memory>

class HandleTokens;

using TokensRef = std::shared_ptr<HandleTokens>;

// Hands out a class it only declares, in every way a source can reach it.
class HandleOwner {
public:
    void fire();
    void share();
    int count() const;
    HandleTokens* tokens() const { return m_tokens; }
    QList<TokensRef> all() const;

private:
    HandleTokens* m_tokens = nullptr;
    std::shared_ptr<HandleTokens> m_shared;
    int m_count = 0;
};
