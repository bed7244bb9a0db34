// The reference-data store: the root folder of the local reference cache.
#ifndef KORVAN_UTILS_DATASTORE_H
#define KORVAN_UTILS_DATASTORE_H

#include <string>

namespace PRAXEL {

class cDataStorage
{
	std::string	S_root;
public:
	/* Sets the store's root folder (NULL or empty: none) */
	void				init(const char* S_path);
	const std::string&	getRoot() const { return S_root; }
};

cDataStorage* D();

} // namespace PRAXEL

#endif
