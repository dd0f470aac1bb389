// A built-in list of real-looking Moscow-region buildings with every address part,
// used for address suggestions and for the seeded objects.
import type { Address } from "./types.ts";

interface Building {
  region: string;
  area: string | null;
  city: string | null;
  settlement: string | null;
  street: string | null;
  house: string;
  block: string | null;
  postalCode: string;
  lat: number;
  lon: number;
  kladrPrefix: string;
}

const MOSCOW = { region: "Москва", area: null, city: "Москва", settlement: null, kladrPrefix: "77000000000" };
const MO = "Московская обл";

const BUILDINGS: Building[] = [
  { ...MOSCOW, street: "ул Тверская", house: "12", block: "2", postalCode: "125009", lat: 55.76281, lon: 37.60751 },
  { ...MOSCOW, street: "ул Тверская", house: "18", block: null, postalCode: "125009", lat: 55.76612, lon: 37.60312 },
  { ...MOSCOW, street: "ул Арбат", house: "24", block: null, postalCode: "119002", lat: 55.75038, lon: 37.59206 },
  { ...MOSCOW, street: "ул Профсоюзная", house: "56", block: null, postalCode: "117393", lat: 55.67052, lon: 37.55262 },
  { ...MOSCOW, street: "ул Профсоюзная", house: "104", block: "1", postalCode: "117485", lat: 55.64221, lon: 37.52413 },
  { ...MOSCOW, street: "пр-кт Мира", house: "102", block: "3", postalCode: "129626", lat: 55.80481, lon: 37.63793 },
  { ...MOSCOW, street: "пр-кт Ленинский", house: "45", block: null, postalCode: "119334", lat: 55.70531, lon: 37.57482 },
  { ...MOSCOW, street: "пр-кт Вернадского", house: "78", block: "2", postalCode: "119454", lat: 55.66923, lon: 37.48312 },
  { ...MOSCOW, street: "ул Новый Арбат", house: "15", block: null, postalCode: "121099", lat: 55.75245, lon: 37.58772 },
  { ...MOSCOW, street: "ул Маросейка", house: "7", block: "8", postalCode: "101000", lat: 55.75718, lon: 37.63582 },
  { ...MOSCOW, street: "ул Большая Полянка", house: "30", block: null, postalCode: "119180", lat: 55.73612, lon: 37.61844 },
  { ...MOSCOW, street: "ш Варшавское", house: "118", block: "1", postalCode: "117587", lat: 55.62302, lon: 37.60591 },
  { ...MOSCOW, street: "ул Бутлерова", house: "17", block: null, postalCode: "117342", lat: 55.65071, lon: 37.53582 },
  { ...MOSCOW, street: "ул Мосфильмовская", house: "70", block: "4", postalCode: "119590", lat: 55.71352, lon: 37.50412 },
  { ...MOSCOW, street: "ул Краснопресненская наб", house: "12", block: null, postalCode: "123610", lat: 55.75471, lon: 37.55723 },
  { ...MOSCOW, street: "ул Садовая-Кудринская", house: "25", block: null, postalCode: "123242", lat: 55.76361, lon: 37.58402 },
  { ...MOSCOW, street: "ул Лобачевского", house: "118", block: null, postalCode: "119361", lat: 55.67012, lon: 37.46851 },
  { ...MOSCOW, street: "ул Митинская", house: "28", block: "3", postalCode: "125430", lat: 55.84321, lon: 37.36182 },
  { ...MOSCOW, street: "ул Бауманская", house: "33", block: "2", postalCode: "105005", lat: 55.77382, lon: 37.67912 },
  { ...MOSCOW, street: "ул Старокачаловская", house: "6", block: null, postalCode: "117216", lat: 55.56731, lon: 37.57582 },
  { region: MO, area: null, city: "Химки", settlement: null, street: "ул Молодёжная", house: "4", block: null, postalCode: "141400", lat: 55.89212, lon: 37.43582, kladrPrefix: "50000047000" },
  { region: MO, area: null, city: "Химки", settlement: null, street: "пр-кт Юбилейный", house: "60", block: null, postalCode: "141407", lat: 55.88561, lon: 37.41182, kladrPrefix: "50000047000" },
  { region: MO, area: null, city: "Красногорск", settlement: null, street: "ул Ленина", house: "35", block: null, postalCode: "143401", lat: 55.82161, lon: 37.33052, kladrPrefix: "50000020000" },
  { region: MO, area: null, city: "Красногорск", settlement: null, street: "б-р Подмосковный", house: "8", block: null, postalCode: "143402", lat: 55.81792, lon: 37.36531, kladrPrefix: "50000020000" },
  { region: MO, area: null, city: "Одинцово", settlement: null, street: "ул Маршала Жукова", house: "17", block: null, postalCode: "143000", lat: 55.67632, lon: 37.26781, kladrPrefix: "50000026000" },
  { region: MO, area: null, city: "Одинцово", settlement: null, street: "ул Говорова", house: "10", block: null, postalCode: "143005", lat: 55.68742, lon: 37.29512, kladrPrefix: "50000026000" },
  { region: MO, area: null, city: "Мытищи", settlement: null, street: "ул Колпакова", house: "2", block: "13", postalCode: "141002", lat: 55.91232, lon: 37.72961, kladrPrefix: "50000023000" },
  { region: MO, area: null, city: "Балашиха", settlement: null, street: "ш Энтузиастов", house: "7", block: null, postalCode: "143900", lat: 55.79631, lon: 37.93812, kladrPrefix: "50000003000" },
  { region: MO, area: null, city: "Подольск", settlement: null, street: "ул Кирова", house: "29", block: null, postalCode: "142100", lat: 55.42781, lon: 37.54152, kladrPrefix: "50000031000" },
  { region: MO, area: "Истринский р-н", city: null, settlement: "д Глебово", street: "ул Лесная", house: "14", block: null, postalCode: "143530", lat: 55.95182, lon: 36.82571, kladrPrefix: "50008000045" },
  { region: MO, area: "Истринский р-н", city: null, settlement: "д Глебово", street: "ул Полевая", house: "3", block: null, postalCode: "143530", lat: 55.95412, lon: 36.83112, kladrPrefix: "50008000045" },
  { region: MO, area: "Одинцовский р-н", city: null, settlement: "п Жуковка", street: null, house: "21", block: null, postalCode: "143082", lat: 55.73152, lon: 37.23761, kladrPrefix: "50020000081" },
  { region: MO, area: "Рузский р-н", city: null, settlement: "д Старониколаево", street: "ул Центральная", house: "52", block: null, postalCode: "143122", lat: 55.68312, lon: 36.27451, kladrPrefix: "50017000112" },
  { region: MO, area: "Дмитровский р-н", city: null, settlement: "снт Рассвет", street: "ул Садовая", house: "118", block: null, postalCode: "141830", lat: 56.28781, lon: 37.39812, kladrPrefix: "50005000203" },
  { region: MO, area: "Наро-Фоминский р-н", city: null, settlement: "д Котово", street: "ул Луговая", house: "9", block: null, postalCode: "143340", lat: 55.38152, lon: 36.75412, kladrPrefix: "50016000078" },
  { region: MO, area: "Солнечногорский р-н", city: null, settlement: "д Дурыкино", street: "ул Озёрная", house: "33", block: null, postalCode: "141580", lat: 56.02112, lon: 37.27231, kladrPrefix: "50021000034" },
];

/** A stable id that looks like a FIAS identifier. */
function fiasIdOf(index: number): string {
  let h = 0x811c9dc5 ^ (index * 2654435761);
  const hex: string[] = [];
  for (let i = 0; i < 32; i++) {
    h = Math.imul(h ^ (h >>> 15), 0x2c1b3c6d) ^ i;
    hex.push(((h >>> 8) & 0xf).toString(16));
  }
  const s = hex.join("");
  return `${s.slice(0, 8)}-${s.slice(8, 12)}-4${s.slice(13, 16)}-a${s.slice(17, 20)}-${s.slice(20, 32)}`;
}

function valueOf(b: Building, flat: string | null): string {
  const parts: string[] = [];
  parts.push(b.region === "Москва" ? "г Москва" : b.region);
  if (b.area) parts.push(b.area);
  if (b.city && b.city !== "Москва") parts.push(`г ${b.city}`);
  if (b.settlement) parts.push(b.settlement);
  if (b.street) parts.push(b.street);
  parts.push(b.block ? `д ${b.house} к ${b.block}` : `д ${b.house}`);
  if (flat) parts.push(`кв ${flat}`);
  return parts.join(", ");
}

function addressOf(b: Building, index: number, flat: string | null): Address {
  return {
    value: valueOf(b, flat),
    fiasId: fiasIdOf(index),
    lat: b.lat,
    lon: b.lon,
    postalCode: b.postalCode,
    region: b.region,
    area: b.area,
    city: b.city,
    settlement: b.settlement,
    street: b.street,
    house: b.house,
    block: b.block,
    flat,
    kladrId: `${b.kladrPrefix}${String(index + 1).padStart(4, "0")}00`,
    fiasLevel: flat ? "9" : "8",
    qcGeo: "0",
  };
}

export const BUILDING_COUNT = BUILDINGS.length;

/** The building at the index (wrapping), with an optional flat. */
export function buildingAddress(index: number, flat: string | null = null): Address {
  const i = index % BUILDINGS.length;
  return addressOf(BUILDINGS[i], i, flat);
}

export function isCityBuilding(index: number): boolean {
  return BUILDINGS[index % BUILDINGS.length].street !== null && BUILDINGS[index % BUILDINGS.length].settlement === null;
}

function words(text: string): string[] {
  return text
    .toLowerCase()
    .replace(/ё/g, "е")
    .split(/[^0-9a-zа-я-]+/)
    .filter((w) => w.length > 0);
}

/** Buildings whose address has, for every word typed, a word that starts with it. */
export function suggestAddresses(query: string, limit = 10): Address[] {
  const typed = words(query);
  if (query.trim().length < 3 || typed.length === 0) return [];
  const out: Address[] = [];
  BUILDINGS.forEach((b, i) => {
    const address = addressOf(b, i, null);
    const own = words(address.value);
    if (typed.every((t) => own.some((w) => w.startsWith(t)))) out.push(address);
  });
  return out.slice(0, limit);
}
