/*
 * Stores, reads and copies a portfolio record. One serialize body serves both directions, so the
 * order of its steps is the stored layout. copyTo, copyPortfolioFrom and clone all go through
 * copyPortfolioTo.
 */
#include "data/portfolio.h"

int BVPortfolioItem::serialize(Archive& archive)
{
    return guardSerialize([&] {
        if (int r = archive.header(className(), version()); r != kSerializeOk)
            return r;
        int r = serializeItemPart(archive, true);
        if (r != kSerializeOk)
            return r;
        archive.ioComplementedText(comment);
        archive.io(create);
        archive.io(modified);
        return int(kSerializeOk);
    });
}

bool BVPortfolioItem::copyTo(Item* other) const
{
    // The cast gives null for an item that is not a portfolio, which copyPortfolioTo turns into
    // false.
    return copyPortfolioTo(dynamic_cast<BVPortfolioItem*>(other));
}

bool BVPortfolioItem::copyPortfolioTo(BVPortfolioItem* other) const
{
    if (!other || !Item::copyTo(other))
        return false;
    other->comment = comment;
    other->create = create;
    other->modified = modified;
    return true;
}

bool BVPortfolioItem::copyPortfolioFrom(const BVPortfolioItem* other)
{
    return other && other->copyPortfolioTo(this);
}

std::unique_ptr<Item> BVPortfolioItem::clone() const
{
    auto item = std::make_unique<BVPortfolioItem>();
    copyPortfolioTo(item.get());
    return item;
}
