// The demonstration tenant tables of the lease-plan generator: four lists of invented shop
// names (speciality retailers, luxury houses, large-format stores, quick-service food) and the
// room ids of the food court. A run takes its own copy of the lists and empties the names it
// uses, so no name of the first two lists is given twice.
#include "datamining/TenantTables.h"

#include "common/StringUtils.h"

namespace {

// Every name below is made up for these demonstration plans.
const char* const kTenantNames1[] = {
    "Alder & Sable", "Alder Boots", "Alder Candles", "Alder Hem", "Alder Knitwear", "Alder Studio",
    "Amber & Bramble", "Amber & Sable", "Amber Candles", "Amber Loom", "Amber Salon", "Amber Scarves",
    "Amber Soap", "Azure & Quartz", "Azure Beauty", "Azure Brow", "Azure Collar", "Azure Satchel",
    "Azure Stitch", "Azure Thread", "Azure Wear", "Birch & Dune", "Birch Cards", "Birch Hosiery",
    "Birch Mode", "Birch Satchel", "Birch Shoes", "Birch Socks", "Birch Studio", "Bramble & Thistle",
    "Bramble & Umbra", "Bramble Glow", "Bramble Hats", "Bramble Lashes", "Bramble Linen", "Bramble Style",
    "Bramble Tailor", "Briar & Yarrow", "Briar Beauty", "Briar Buckle", "Briar Button", "Briar Cuff",
    "Briar Kitchen", "Briar Optics", "Briar Shoes", "Briar Sneakers", "Briar Studio", "Café Couture",
    "Cinder & Jade", "Cinder & Zephyr", "Cinder Glow", "Cinder Studio", "Clover & Cobalt", "Clover & Oak",
    "Clover Collar", "Clover Games", "Cobalt & Alder", "Cobalt & Kestrel", "Cobalt & Yarrow", "Cobalt Buckle",
    "Cobalt Gifts", "Cobalt Kitchen", "Cobalt Lace", "Cobalt Mode", "Dapple & Dune", "Dapple & Elm",
    "Dapple & Thistle", "Dapple Brow", "Dapple Cards", "Dapple Collar", "Dapple Kitchen", "Dapple Satchel",
    "Dapple Sole", "Dapple Wear", "Drift & Kelp", "Drift Apparel", "Drift Cards", "Drift Games",
    "Drift Outfitters", "Drift Paper", "Drift Scarves", "Drift Scent", "Drift Style", "Drift Totes",
    "Drift Wardrobe", "Dune & Pebble", "Dune & Rook", "Dune & Wisp", "Dune Buckle", "Dune Hats", "Dune Linen",
    "Dune Loom", "Dune Mode", "Elm Bags", "Elm Kitchen", "Elm Paper", "Elm Scarves", "Elm Stitch",
    "Ember Candles", "Ember Gloves", "Ember Hats", "Ember Lace", "Ember Lashes", "Ember Loom", "Ember Market",
    "Fable Hosiery", "Fable Market", "Fable Mode", "Fable Stitch", "Fennel & Azure", "Fennel & Heather",
    "Fennel & Maple", "Fennel & Plume", "Fennel Candles", "Fennel Hem", "Fennel Linen", "Fennel Polish",
    "Fennel Satchel", "Fennel Totes", "Fennel Wear", "Fern & Jade", "Fern & Maple", "Fern & Yarrow",
    "Fern Buckle", "Fern Loom", "Fern Satchel", "Garnet & Iris", "Garnet Boutique", "Garnet Gloves",
    "Garnet Scarves", "Garnet Socks", "Gilded & Wisp", "Gilded Lashes", "Gilded Outfitters", "Gilded Shoes",
    "Gilded Style", "Gilded Thread", "Gilded Toys", "Grove & Briar", "Grove & Cinder", "Grove & Oak",
    "Grove & Wisp", "Grove Brow", "Grove Cards", "Grove Closet", "Grove Salon", "Grove Scent", "Grove Toys",
    "Harbor & Quartz", "Harbor Cards", "Harbor Hats", "Harbor Kitchen", "Harbor Lashes", "Harbor Scarves",
    "Harbor Socks", "Harbor Toys", "Harbor Wardrobe", "Hazel & Marlow", "Hazel Button", "Hazel Collar",
    "Hazel Salon", "Hazel Socks", "Hazel Totes", "Hazel Toys", "Heather & Nimbus", "Heather Collar",
    "Heather Mode", "Heather Optics", "Heather Scent", "Heather Socks", "Heather Sole", "Heather Threads",
    "Heather Wear", "Indigo Apparel", "Indigo Charms", "Indigo Collar", "Indigo Shoes", "Indigo Socks",
    "Indigo Thread", "Indigo Wardrobe", "Iris Brow", "Iris Candles", "Iris Glow", "Iris Market",
    "Iris Sneakers", "Iris Tailor", "Iris Wear", "Ivy & Drift", "Ivy & Umbra", "Ivy Bags", "Ivy Cards",
    "Ivy Gifts", "Ivy Nails", "Ivy Scent", "Jade Gifts", "Jade Scent", "Jade Shoes", "Jade Thread",
    "Jade Wardrobe", "Jade Wear", "Amber Thread", "Jasper & Garnet", "Jasper & Hazel", "Jasper & Plume",
    "Jasper & Rowan", "Jasper Cuff", "Jasper Gifts", "Jasper Hats", "Jasper Socks", "Juniper & Kestrel",
    "Juniper & Lark", "Juniper Gloves", "Juniper Salon", "Kelp Footwear", "Kelp Sole", "Kestrel & Rowan",
    "Kestrel Boots", "Kestrel Cuff", "Kestrel Mode", "Kestrel Outfitters", "Kestrel Sole", "Kestrel Threads",
    "Kite & Wren", "Kite Buckle", "Kite Closet", "Kite Shoes", "Lark & Sorrel", "Lark Charms",
    "Lark Footwear", "Lark Hosiery", "Lark Polish", "Lark Shoes", "Lark Sneakers", "Lark Studio", "Lark Toys",
    "Linden & Heather", "Linden & Quartz", "Linden & Vale", "Linden Candles", "Linden Closet", "Linden Hem",
    "Linden Thread", "Linden Toys", "Lumen & Azure", "Lumen & Lumen", "Lumen & Nimbus", "Lumen Collar",
    "Lumen Linen", "Lumen Polish", "Lumen Studio", "Lumen Wardrobe", "Maple & Nimbus", "Maple Collar",
    "Maple Paper", "Maple Toys", "Marlow Bags", "Marlow Cards", "Marlow Knitwear", "Marlow Lashes",
    "Marlow Mode", "Marlow Paper", "Marlow Sneakers", "Marlow Tees", "Marlow Wear", "Moss Bags", "Moss Denim",
    "Moss Stitch", "Moss Studio", "Müller Strickwaren", "Nettle & Fable", "Nettle & Harbor", "Nettle Bags",
    "Nettle Collar", "Nettle Footwear", "Nettle Gloves", "Nettle Toys", "Nimbus & Wren", "Nimbus & Zephyr",
    "Nimbus Cards", "Nimbus Toys", "Nova Hats", "Nova Knitwear", "Nova Lace", "Nova Market", "Nova Shoes",
    "Nova Sole", "Nova Toys", "Oak & Russet", "Oak Bags", "Oak Kitchen", "Oak Optics", "Oak Polish",
    "Oak Salon", "Oak Sole", "Opal & Bramble", "Opal & Grove", "Opal Buckle", "Opal Optics", "Opal Polish",
    "Opal Salon", "Opal Satchel", "Opal Shoes", "Opal Studio", "Opal Thread", "Opal Wardrobe",
    "Orchid & Alder", "Orchid Denim", "Orchid Optics", "Orchid Outfitters", "Orchid Salon", "Orchid Scent",
    "Pebble & Nova", "Pebble & Umbra", "Pebble Apparel", "Pebble Boutique", "Pebble Candles", "Pebble Charms",
    "Pebble Footwear", "Pebble Glow", "Pebble Kitchen", "Pebble Outfitters", "Pebble Satchel", "Pebble Shoes",
    "Pebble Tailor", "Pine Denim", "Pine Gloves", "Pine Loom", "Pine Optics", "Pine Paper", "Pine Tees",
    "Plume & Vesper", "Plume & Yarrow", "Plume Boots", "Plume Brow", "Plume Cards", "Plume Hem", "Plume Sole",
    "Quartz Denim", "Quartz Polish", "Quartz Scarves", "Quartz Scent", "Quartz Tees", "Quill & Cinder",
    "Quill Brow", "Quill Charms", "Quill Games", "Quill Gloves", "Quill Glow", "Quill Knitwear",
    "Rook & Harbor", "Rook & Nova", "Rook & Pine", "Rook Boots", "Rook Polish", "Rook Scent", "Rook Soap",
    "Rook Totes", "Rowan & Zephyr", "Rowan Cuff", "Rowan Outfitters", "Rowan Satchel", "Rowan Sneakers",
    "Rowan Stitch", "Russet & Jade", "Russet & Wisp", "Russet & Zephyr", "Russet Beauty", "Russet Denim",
    "Russet Outfitters", "Russet Satchel", "Russet Tees", "Sable Cuff", "Sable Glow", "Sable Loom",
    "Sable Wardrobe", "Saffron & Lumen", "Saffron Candles", "Saffron Footwear", "Saffron Loom",
    "Saffron Studio", "Sorrel & Orchid", "Sorrel Gloves", "Sorrel Hats", "Sorrel Hem", "Sorrel Linen",
    "Sorrel Optics", "Sorrel Satchel", "Sorrel Scent", "Sorrel Shoes", "Tansy & Vale", "Tansy Beauty",
    "Tansy Boots", "Tansy Buckle", "Tansy Games", "Tansy Satchel", "Tansy Scarves", "Tansy Threads",
    "Tansy Wardrobe", "Thistle & Saffron", "Thistle Beauty", "Thistle Boutique", "Thistle Shoes",
    "Thistle Sole", "Thistle Studio", "Thistle Totes", "Thistle Wardrobe", "Tide & Alder", "Tide Boots",
    "Tide Collar", "Tide Outfitters", "Tide Satchel", "Tide Stitch", "Tide Tailor", "Tide Toys",
    "Umber & Pine", "Umber Candles", "Umber Hats", "Umber Wardrobe", "Umbra & Quartz", "Umbra Button",
    "Umbra Nails", "Umbra Scent", "Umbra Thread", "Umbra Wear", "Vale & Kestrel", "Vale & Oak",
    "Vale Boutique", "Vale Candles", "Vale Charms", "Vale Market", "Vale Nails", "Vale Optics", "Vale Scent",
    "Velvet & Vesper", "Velvet & Yarrow", "Velvet Collar", "Velvet Gifts", "Velvet Kitchen", "Velvet Market",
    "Velvet Socks", "Velvet Sole", "Velvet Threads", "Vesper & Azure", "Vesper Apparel", "Vesper Sneakers",
    "Vesper Tailor", "Vesper Toys", "Vesper Wardrobe", "Willow Bags", "Willow Games", "Willow Loom",
    "Willow Thread", "Willow Wardrobe", "Wisp & Bramble", "Wisp Denim", "Wisp Glow", "Wisp Kitchen",
    "Wisp Sneakers", "Wisp Style", "Wren & Azure", "Wren Cards", "Wren Footwear", "Wren Nails",
    "Wren Outfitters", "Wren Soap", "Wren Socks", "Yarrow Closet", "Yarrow Denim", "Yarrow Hats",
    "Yarrow Kitchen", "Yarrow Nails", "Yarrow Scarves", "Yarrow Scent", "Zephyr & Orchid", "Zephyr & Pebble",
    "Zephyr & Umbra", "Zephyr Denim", "Zephyr Scent", "Zephyr Style", "Zephyr Tees", "Élan Footwear",
    "Halden Department Store", "ALDER BOOTS",
};
// This list repeats itself on purpose of the run's clean-up: Orsini Horlogerie stands in it twice,
// and MAISON AUREL near the end equals Maison Aurel, since the comparison ignores case.
// EmptyRepeats keeps the earlier entry of such a pair. The last entry, amber thread, also equals a
// name of the first list, and there this list's entry is the one that stays.
const char* const kTenantNames2[] = {
    "Jourdain Couture", "Casa Ardenne", "Ravenna Couture", "Falconi Milano", "Ardenne Joaillerie",
    "Galanti Horlogerie", "Corvino Joaillerie", "Vittori Couture", "Valcourt Couture", "House of Ulloa",
    "Maison Ardenne", "Orsini Horlogerie", "Montvert Watches", "House of Laurent", "Westbrook Couture",
    "Delacroix Couture", "Beaumont Horlogerie", "Casa Falconi", "Casa Peverell", "Rossetti Couture",
    "Ulloa Couture", "Ulloa Jewellers", "Marchetti Joaillerie", "Dufresne Jewellers", "Atelier Solenne",
    "House of Eberhardt", "Atelier Ingrassia", "Falconi Jewellers", "Beaumont Couture", "Jourdain & Fils",
    "Solenne & Fils", "Brisse Horlogerie", "Maison Delacroix", "Aurel Milano", "Castellane Joaillerie",
    "Casa Ingrassia", "Atelier Ardenne", "Atelier Orsini", "Maison Sauveterre", "Ingrassia Jewellers",
    "House of Ravenna", "Ingrassia Milano", "Maison Orsini", "Maison Solenne", "Solenne Jewellers",
    "Solenne Couture", "Orsini Couture", "Aurel Watches", "Casa Moreau", "Vittori Horlogerie",
    "Atelier Laurent", "Atelier Jourdain", "Varenne Milano", "Oberlin Couture", "Dufresne Horlogerie",
    "Hartwell Joaillerie", "Aurel Jewellers", "Taverne Watches", "House of Falconi", "Ardenne Couture",
    "Eberhardt Horlogerie", "Moreau & Fils", "Navarre Watches", "Lindqvist Horlogerie", "Montvert Horlogerie",
    "Ulloa Milano", "Vittori Jewellers", "Casa Eberhardt", "Casa Marchetti", "Ulloa Joaillerie",
    "Valcourt Horlogerie", "Quintard Horlogerie", "Ardenne & Fils", "Lindqvist Milano", "Maison Hartwell",
    "Kessler Joaillerie", "Beaumont Jewellers", "Casa Brisse", "Orsini & Fils", "Atelier Montvert",
    "Valcourt Milano", "Marchetti Couture", "Maison Galanti", "Maison Peverell", "Sauveterre Couture",
    "House of Peverell", "Brisse Watches", "Maison Jourdain", "Casa Corvino", "Navarre Jewellers",
    "Oberlin Watches", "Valcourt Watches", "Delacroix Milano", "Maison Moreau", "Navarre Joaillerie",
    "House of Varenne", "Peverell Jewellers", "House of Hartwell", "Maison Aurel", "Castellane Milano",
    "Taverne Horlogerie", "Jourdain Joaillerie", "Brisse Couture", "Valcourt Joaillerie",
    "Zanetti Joaillerie", "Ingrassia Joaillerie", "Zanetti Horlogerie", "Peverell Watches",
    "House of Jourdain", "Maison Ravenna", "Kessler Jewellers", "Vittori Milano", "Castellane Couture",
    "Eberhardt Watches", "Maison Montvert", "Eberhardt & Fils", "House of Solenne", "Maison Corvino",
    "Galanti Jewellers", "Ingrassia Watches", "Falconi Watches", "Montvert Milano", "Casa Aurel",
    "Casa Galanti", "Sauveterre Milano", "Laurent & Fils", "House of Castellane", "Rossetti Watches",
    "Jourdain Horlogerie", "Vittori Joaillerie", "Maison Quintard", "Solenne Joaillerie", "Zanetti Jewellers",
    "Rossetti & Fils", "Ardenne Horlogerie", "Vittori & Fils", "Atelier Navarre", "Atelier Valcourt",
    "Atelier Lindqvist", "Sauveterre Jewellers", "House of Kessler", "Maison Laurent", "Ingrassia Horlogerie",
    "Casa Jourdain", "Marchetti & Fils", "Quintard Couture", "Ulloa Watches", "Casa Taverne",
    "Falconi & Fils", "Casa Beaumont", "Kessler Horlogerie", "Ulloa Horlogerie", "Lindqvist & Fils",
    "House of Beaumont", "Quintard Milano", "Orsini Milano", "Atelier Moreau", "Montvert Couture",
    "House of Sauveterre", "Atelier Peverell", "Atelier Brisse", "Montvert Jewellers", "Kessler Milano",
    "House of Lindqvist", "Maison Zanetti", "Maison Valcourt", "Casa Ulloa", "Hartwell Horlogerie",
    "Valcourt Jewellers", "Atelier Taverne", "Corvino Horlogerie", "House of Rossetti", "Casa Dufresne",
    "Eberhardt Couture", "Aurel & Fils", "Oberlin Horlogerie", "Corvino & Fils", "House of Aurel",
    "Peverell Milano", "Solenne Watches", "Oberlin & Fils", "Brisse Joaillerie", "House of Moreau",
    "Orsini Horlogerie", "Navarre Milano", "Westbrook Watches", "Westbrook Horlogerie", "Galanti & Fils",
    "Maison Falconi", "Lindqvist Watches", "Eberhardt Jewellers", "Falconi Horlogerie", "Zanetti & Fils",
    "Zanetti Watches", "Atelier Falconi", "Maison Lindqvist", "Casa Ravenna", "Laurent Horlogerie",
    "Moreau Joaillerie", "Atelier Ulloa", "Maison Beaumont", "Lindqvist Joaillerie", "MAISON AUREL",
    "amber thread",
};
// Names here outrank equal names in the first two lists: RemoveRepeats empties Halden Department
// Store in the first list and Castellane Couture in the second, and leaves both standing here. The
// list is only read during that step and is not searched for repeats of its own.
const char* const kTenantNames3[] = {
    "Halden Electronics", "Grandby Books", "Brightway Hypermarket", "Furnito Sports", "Sportsburg Home",
    "Techtown Warehouse", "Techtown Sports", "Outfield Hypermarket", "Techtown Market",
    "Pricefield Hypermarket", "Dealmore Home", "Homestead Beauty", "Outfield Books", "Sportsburg Electronics",
    "Voltline Warehouse", "Furnito Home", "Freshfield Sports", "Halden Beauty", "Brightway Sports",
    "Freshfield Home", "Glamora Sports", "Valuetown Beauty", "Brightway Electronics", "Glamora Discount",
    "Glamora Outlet", "Techtown Department Store", "Costwell Hypermarket", "Furnito Superstore",
    "Grandby Toys", "Glamora Department Store", "Valuetown Toys", "Furnito Discount", "Megavale Warehouse",
    "Megavale Books", "Valuetown Superstore", "Valuetown Outlet", "Halden Hypermarket",
    "Sportsburg Warehouse", "Northmart Warehouse", "Costwell Outlet", "Pricefield Superstore",
    "Valuetown Warehouse", "Hypervale Superstore", "Bookhaven Outlet", "Voltline Toys", "Toyland Home",
    "Voltline Electronics", "Pricefield Sports", "Northmart Outlet", "Northmart Market", "Sportsburg Books",
    "Techtown Hypermarket", "Furnito Department Store", "Techtown Superstore", "Toyland Books",
    "Brightway Warehouse", "Megavale Superstore", "Northmart Home", "Homestead Books", "Northmart Toys",
    "Grandby Superstore", "Homestead Superstore", "Homestead Hypermarket", "Pricefield Home",
    "Sportsburg Outlet", "Megavale Electronics", "Costwell Home", "Dealmore Electronics", "Pricefield Books",
    "Furnito Electronics", "Sportsburg Hypermarket", "Pricefield Warehouse", "Grandby Warehouse",
    "Bookhaven Books", "Homestead Discount", "Brightway Home", "Valuetown Electronics", "Toyland Toys",
    "Voltline Superstore", "Freshfield Books", "Megavale Market", "Toyland Department Store", "Furnito Books",
    "Brightway Beauty", "Costwell Books", "Toyland Sports", "Voltline Outlet", "Outfield Discount",
    "Grandby Electronics", "Furnito Beauty", "Freshfield Warehouse", "Furnito Market", "Grandby Market",
    "Grandby Home", "Halden Department Store", "Castellane Couture",
};
// RemoveRepeats neither reads nor changes this list, so its entries keep their names until
// TakeTenantName takes them.
const char* const kTenantNames4[] = {
    "Bean Noodle Bar", "Sunny Smoothies", "Daily Pretzel", "Zesty Bakery", "Bun Grill", "Little Crepes",
    "Spicy Donuts", "Spicy Bagels", "Bun Gelato", "Bun Wok", "Mighty Sushi", "Spicy Coffee", "Tasty Donuts",
    "Daily Scoops", "Fresh Scoops", "Happy Kebab", "Zesty Smoothies", "Lucky Taco", "Spicy Bakery",
    "Sweet Pretzel", "Sweet Grill", "Tasty Scoops", "Cosy Pizza", "Bean Kebab", "Zesty Grill", "Lucky Coffee",
    "Bean Crepes", "Rolling Smoothies", "Bean Gelato", "Sweet Taco", "Bun Scoops", "Lucky Pretzel",
    "Cosy Kebab", "Lucky Smoothies", "Tasty Taco", "Spicy Crepes", "Tasty Burger", "Happy Bagels",
    "Bean Sushi", "Rolling Noodle Bar", "Hot Bagels", "Urban Gelato", "Bun Bagels", "Spicy Smoothies",
    "Sweet Donuts", "Happy Grill", "Urban Wok", "Rolling Bean", "Lucky Pizza", "Cosy Coffee", "Spicy Waffles",
    "Mighty Bean", "Urban Pizza", "Sweet Sushi", "Urban Sushi", "Cosy Pretzel", "Little Donuts",
    "Golden Smoothies", "Sunny Grill", "Sweet Crepes", "Sunny Gelato", "Urban Smoothies", "Zesty Pizza",
    "Lucky Wok", "Urban Donuts", "Zesty Pretzel", "Bun Noodle Bar", "Mighty Pizza", "Tasty Wok",
    "Zesty Crepes", "Spicy Grill", "Bun Bakery", "Happy Crepes", "Hot Bean", "Urban Bakery", "Spicy Gelato",
    "Rolling Grill", "Daily Taco", "Spicy Noodle Bar", "Bun Pretzel", "Fresh Coffee", "Lucky Bagels",
    "Lucky Bakery", "Crispy Noodle Bar", "Cosy Gelato", "Urban Scoops", "Smoky Bagels", "Cosy Wok",
    "Mighty Grill", "Bun Coffee", "Sunny Kebab", "Hot Pizza", "Sweet Gelato", "Little Scoops", "Daily Crepes",
    "Rolling Pizza", "Smoky Gelato", "Cosy Bagels", "Fresh Sushi", "Zesty Gelato", "Urban Crepes",
    "Cosy Fries", "Café Couture",
};

// The ids are text, not numbers, because some carry a letter, such as 2533A and 2511A. They do not
// form a closed range either: 2504 and 2534 are absent, so a test between the lowest and the
// highest id would accept rooms that are not listed. Their order here is the order in which
// FoodCourtRoomIds returns them.
const char* const kFoodCourtRoomIds[] = {"2529", "2530", "2531", "2532", "2533", "2533A", "2535", "2501",
                                         "2502", "2503", "2505", "2506", "2511A", "2511", "2512", "2513",
                                         "2515", "2516", "2517", "2518", "2519", "2520", "2521", "2522"};

// Taking the array by reference lets the compiler deduce its length N. Passed as a plain pointer,
// the array would lose its length and the end of the copy would have to be given separately.
template <size_t N>
std::vector<std::string> ListOf(const char* const (&names)[N]) {
  // Each literal becomes a std::string of its own, so emptying an entry later changes the copy and
  // never the constant table. None of the pointers may be null, as a string cannot be built from
  // one.
  return std::vector<std::string>(names, names + N);
}

// Ties each list to its size constant at compile time, so adding or removing a name fails to build
// until the constant follows. It also catches a forgotten comma, which would join two neighbouring
// literals into one name and make the list one entry shorter. Repeated names count as entries of
// their own here.
static_assert(sizeof(kTenantNames1) / sizeof(kTenantNames1[0]) == TenantTable1Size);
static_assert(sizeof(kTenantNames2) / sizeof(kTenantNames2[0]) == TenantTable2Size);
static_assert(sizeof(kTenantNames3) / sizeof(kTenantNames3[0]) == TenantTable3Size);
static_assert(sizeof(kTenantNames4) / sizeof(kTenantNames4[0]) == TenantTable4Size);

// Empties every later entry of the list equal to an earlier one; how many were emptied.
int EmptyRepeats(std::vector<std::string>& list) {
  int emptied = 0;
  // Each entry is compared with those after it, so the first of several equal names survives. For
  // the list Alder Boots, Amber Soap, ALDER BOOTS, the pass at index 0 empties index 2 and the
  // function returns 1.
  for (size_t i = 0; i < list.size(); ++i) {
    // Entries emptied in an earlier pass are skipped. Otherwise they would be compared again as if
    // they were names.
    if (list[i].empty()) continue;
    for (size_t j = i + 1; j < list.size(); ++j)
      if (!list[j].empty() && EqualsNoCase(list[i], list[j])) {
        // The entry is emptied, not removed, so the list keeps its length and every other name its
        // index. TakeTenantName depends on that, as it computes its starting place from the list's
        // size.
        list[j].clear();
        ++emptied;
      }
  }
  return emptied;
}

// Empties every entry of the first list that the second one holds; how many were emptied.
int EmptyShared(std::vector<std::string>& first, const std::vector<std::string>& second) {
  // Counts only the entries emptied by this call. Entries that were empty before are not counted
  // again, so RemoveRepeats can subtract the results of several calls one after another.
  int emptied = 0;
  for (std::string& name : first) {
    if (name.empty()) continue;
    // The second list is only read. Its own empty entries cannot match, because the name being
    // looked for is known not to be empty at this point.
    for (const std::string& other : second)
      if (EqualsNoCase(name, other)) {
        name.clear();
        ++emptied;
        // Leaving the loop is needed for the count and not just for speed: the name is empty now,
        // and going on would let it match an empty entry of the second list and be counted a
        // second time.
        break;
      }
  }
  return emptied;
}

}  // namespace

// Every object starts with full copies of the four lists, so names used up in one object are still
// available in another. The repeats are still in the lists at this point; they go only when
// RemoveRepeats is called.
TenantTables::TenantTables()
    : Table1(ListOf(kTenantNames1)),
      Table2(ListOf(kTenantNames2)),
      Table3(ListOf(kTenantNames3)),
      Table4(ListOf(kTenantNames4)) {}

// Has to run before names are taken. Once TakeTenantName has emptied an entry, an equal name
// elsewhere no longer finds its partner and would stay available. Calling it a second time is
// harmless: no repeats are left, so each call returns 0 and the counters do not move.
void TenantTables::RemoveRepeats() {
  // The repeats inside a list go first. ALDER BOOTS at the end of the first list is emptied
  // because Alder Boots stands near its start, and Remaining1 drops by one for it.
  Remaining1 -= EmptyRepeats(Table1);
  Remaining2 -= EmptyRepeats(Table2);
  // Of a name shared by the first two lists, the second list's entry survives. Amber Thread in the
  // first list meets amber thread in the second, is emptied, and lowers Remaining1 by one, while
  // Remaining2 stays as it is.
  Remaining1 -= EmptyShared(Table1, Table2);
  Remaining1 -= EmptyShared(Table1, Table3);
  // The third list is compared with both others and wins each time. A name standing in all three
  // would already have left the first list above and leaves the second one here, so just one entry
  // remains.
  Remaining2 -= EmptyShared(Table2, Table3);
}

// Hands out the name at a position counted from 1, or the next one still present after it, and
// empties its entry so that it cannot be handed out again from this table. Only the vector is
// known here, so Remaining1 and Remaining2 do not change.
std::string TakeTenantName(std::vector<std::string>& table, int position) {
  const size_t size = table.size();
  // An empty table is turned away before the remainder below would divide by zero, and a position
  // under 1 before the conversion to an unsigned type would turn it into a huge index.
  if (size == 0 || position < 1) return std::string();
  // Positions past the end wrap around. In a table of 5 names, position 7 gives index 6 % 5 = 1,
  // the second entry; if the entries at 1 and 2 are already empty, the walk takes the one at 3.
  size_t i = static_cast<size_t>(position - 1) % size;
  // A full turn without a name ends the walk: the table is used up.
  for (size_t tried = 0; tried < size; ++tried, i = (i + 1) % size)
    if (!table[i].empty()) {
      std::string name;
      // The new string is empty, so the swap moves the name out and leaves the entry empty in a
      // single step.
      name.swap(table[i]);
      return name;
    }
  // An empty result means that there was no name to give, so callers can tell it from a real name
  // by testing for emptiness.
  return std::string();
}

// The comparison is exact, including the case of the letter: 2533A is a food court room, while
// 2533a and 2533 followed by a space are not. An empty id matches nothing.
bool IsFoodCourtRoom(const std::string& roomId) {
  for (const char* id : kFoodCourtRoomIds)
    if (roomId == id) return true;
  return false;
}

const std::vector<std::string>& FoodCourtRoomIds() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // between calls and the strings are copied only once. The list is constant, so callers that need
  // to change it must take their own copy.
  static const std::vector<std::string> ids = ListOf(kFoodCourtRoomIds);
  return ids;
}
