// About sixty seeded property objects of every kind and deal, across all statuses.
import { buildingAddress, BUILDING_COUNT } from "../domain/addresses.ts";
import {
  COMMERCIAL_TYPES,
  type DealType,
  type ObjectStatus,
  type ObjectType,
  RENOVATION_TYPES,
  WALL_MATERIALS,
  BALCONY_TYPES,
  BATHROOM_TYPES,
  PARKING_TYPES,
  LAND_CATEGORIES,
} from "../domain/codes.ts";
import type { ObjectAttributes, ObjectComment, Photo, PropertyObject } from "../domain/types.ts";
import { photoSvg, planSvg } from "../media/svg.ts";
import type { SeedContext } from "./context.ts";

/** A number as titles written in Russian show it: "83,5", not "83.5". */
function ruNumber(value: number): string {
  return String(value).replace(".", ",");
}

export const FEED_PLATFORMS = [
  { code: "avito", label: "Авито" },
  { code: "cian", label: "ЦИАН" },
  { code: "yandex", label: "Яндекс Недвижимость" },
];

export function emptyAttributes(): ObjectAttributes {
  return {
    livingArea: null,
    kitchenArea: null,
    landArea: null,
    ceilingHeight: null,
    isStudio: false,
    buildYear: null,
    isNewBuilding: false,
    mortgage: false,
    haggle: false,
    renovation: null,
    buildingType: null,
    balcony: null,
    bathroom: null,
    parking: null,
    lotType: null,
    hasLift: false,
    hasRubbishChute: false,
    metroName: null,
    metroTimeMin: null,
    rentPeriod: null,
    propertyRights: null,
    requiresDeposit: false,
    depositAmount: null,
    commercialType: null,
  };
}

const COMMERCIAL_LABELS: Record<string, string> = {
  AutoRepair: "Автосервис",
  Business: "Готовый бизнес",
  FreePurpose: "Помещение свободного назначения",
  Hotel: "Гостиница",
  Land: "Земля коммерческого назначения",
  Manufacturing: "Производственное помещение",
  Office: "Офисное помещение",
  PublicCatering: "Кафе",
  Retail: "Торговое помещение",
  Warehouse: "Склад",
};

const LOT_LABELS: Record<string, string> = { IZHS: "ИЖС", SNT: "СНТ", DNP: "ДНП", Commercial: "коммерческий", Farm: "фермерский" };

const METRO = ["Тверская", "Арбатская", "Профсоюзная", "Проспект Мира", "Ленинский проспект", "Университет", "Баррикадная", "Китай-город", "Полянка", "Пражская", "Калужская", "Мосфильмовская", "Бауманская", "Митино"];

/** Kind, deal and status of each seeded object, in id order. */
const PLAN: [ObjectType, DealType, ObjectStatus][] = [
  ["Apartment", "Sale", "Active"], ["Apartment", "Sale", "Active"], ["Apartment", "Rent", "Active"], ["House", "Sale", "Active"],
  ["Commercial", "Rent", "Active"], ["Apartment", "Sale", "Reserved"], ["Room", "Rent", "Active"], ["Land", "Sale", "Active"],
  ["Apartment", "Sale", "Sold"], ["Townhouse", "Sale", "Active"], ["Cottage", "Sale", "Active"], ["Apartment", "Rent", "Rented"],
  ["Apartment", "Sale", "Draft"], ["HousePartial", "Sale", "Active"], ["Commercial", "Sale", "Active"], ["Apartment", "Sale", "OnModeration"],
  ["Apartment", "Rent", "Active"], ["House", "Sale", "Sold"], ["Room", "Sale", "Active"], ["Apartment", "Sale", "Archived"],
  ["Commercial", "Rent", "Reserved"], ["Land", "Sale", "Draft"], ["Apartment", "Sale", "Active"], ["Cottage", "Rent", "Active"],
  ["Apartment", "Sale", "Sold"], ["Townhouse", "Sale", "Reserved"], ["Apartment", "Rent", "Active"], ["Commercial", "Sale", "Active"],
  ["Apartment", "Sale", "Active"], ["House", "Sale", "OnModeration"], ["Apartment", "Rent", "Rented"], ["Land", "Sale", "Sold"],
  ["Apartment", "Sale", "Active"], ["Room", "Rent", "Archived"], ["Commercial", "Rent", "Active"], ["Apartment", "Sale", "Draft"],
  ["Cottage", "Sale", "Sold"], ["Apartment", "Sale", "Active"], ["HousePartial", "Sale", "Archived"], ["Apartment", "Rent", "Active"],
  ["Townhouse", "Rent", "Rented"], ["Apartment", "Sale", "Reserved"], ["Commercial", "Rent", "Active"], ["Apartment", "Sale", "Sold"],
  ["House", "Rent", "Active"], ["Land", "Sale", "Active"], ["Apartment", "Sale", "OnModeration"], ["Apartment", "Rent", "Draft"],
  ["Commercial", "Sale", "Sold"], ["Apartment", "Sale", "Active"], ["Cottage", "Sale", "Reserved"], ["Apartment", "Rent", "Rented"],
  ["Room", "Sale", "Draft"], ["Apartment", "Sale", "Active"], ["Townhouse", "Sale", "Archived"], ["Apartment", "Sale", "Sold"],
  ["Land", "Sale", "Active"], ["Commercial", "Rent", "Draft"], ["Apartment", "Sale", "Active"], ["HousePartial", "Rent", "Active"],
];

/** Managers of the seeded objects, cycling; null leaves an object without one. */
const MANAGERS: (number | null)[] = [1, 4, 5, 6, 3, 1, 4, 5, 2, 6, null, 1, 4, 5, 7, 6, 1, 3];

function countryside(type: ObjectType): boolean {
  return type === "House" || type === "Cottage" || type === "Land" || type === "Townhouse" || type === "HousePartial";
}

export function seedObjects(ctx: SeedContext): PropertyObject[] {
  const { rng } = ctx;
  let commercialCount = 0;
  return PLAN.map(([type, deal, status], i) => {
    const id = ctx.nextId("object");
    const attributes = emptyAttributes();
    const building = countryside(type) ? 29 + (i % (BUILDING_COUNT - 29)) : i % 29;
    const inMoscow = building < 20;
    let title: string;
    let totalArea: number | null = null;
    let rooms: number | null = null;
    let floor: number | null = null;
    let floorsTotal: number | null = null;
    let flat: string | null = null;

    if (type === "Apartment" || type === "Room") {
      rooms = rng.int(1, 4);
      totalArea = Math.round((18 + rooms * 17 + rng.int(0, 150) / 10) * 10) / 10;
      floorsTotal = rng.pick([5, 9, 12, 14, 17, 22, 25]);
      floor = rng.int(1, floorsTotal);
      flat = String(rng.int(1, 320));
      attributes.kitchenArea = Math.round((6 + rng.int(0, 80) / 10) * 10) / 10;
      attributes.livingArea = Math.round(totalArea * 0.6 * 10) / 10;
      attributes.ceilingHeight = rng.pick([2.5, 2.64, 2.7, 2.8, 3.0, 3.2]);
      attributes.buildYear = rng.int(1955, 2024);
      attributes.isNewBuilding = attributes.buildYear >= 2021;
      attributes.renovation = rng.pick(RENOVATION_TYPES);
      attributes.buildingType = rng.pick(WALL_MATERIALS.slice(0, 4));
      attributes.balcony = rng.pick(BALCONY_TYPES);
      attributes.bathroom = rng.pick(BATHROOM_TYPES);
      attributes.hasLift = floorsTotal > 5;
      attributes.hasRubbishChute = floorsTotal > 9 && rng.chance(0.5);
      attributes.parking = rng.pick(PARKING_TYPES);
      if (inMoscow) {
        attributes.metroName = rng.pick(METRO);
        attributes.metroTimeMin = rng.int(3, 25);
      }
      if (type === "Room") {
        totalArea = Math.round((11 + rng.int(0, 90) / 10) * 10) / 10;
        title = `Комната ${ruNumber(totalArea)} м² в ${rooms + 1}-комн. квартире`;
      } else if (rooms === 1 && rng.chance(0.3)) {
        attributes.isStudio = true;
        title = `Студия, ${ruNumber(totalArea)} м²`;
      } else {
        title = `${rooms}-комн. квартира, ${ruNumber(totalArea)} м²`;
      }
    } else if (type === "Commercial") {
      const kind = COMMERCIAL_TYPES[commercialCount++ % COMMERCIAL_TYPES.length];
      attributes.commercialType = kind;
      totalArea = rng.int(40, 900);
      floor = rng.int(1, 3);
      floorsTotal = rng.int(floor, 12);
      attributes.parking = rng.pick(PARKING_TYPES);
      attributes.ceilingHeight = rng.pick([3.0, 3.5, 4.2, 6.0]);
      title = `${COMMERCIAL_LABELS[kind]}, ${ruNumber(totalArea)} м²`;
    } else if (type === "Land") {
      attributes.landArea = rng.int(6, 40);
      attributes.lotType = rng.pick(LAND_CATEGORIES);
      title = `Участок ${attributes.landArea} сот. (${LOT_LABELS[attributes.lotType]})`;
    } else {
      totalArea = rng.int(70, 420);
      rooms = rng.int(2, 7);
      floorsTotal = rng.int(1, 3);
      attributes.landArea = rng.int(3, 30);
      attributes.lotType = rng.pick(["IZHS", "SNT", "DNP"]);
      attributes.buildYear = rng.int(1985, 2024);
      attributes.buildingType = rng.pick(["Brick", "Block", "Wood", "Other"]);
      attributes.bathroom = rng.pick(BATHROOM_TYPES);
      attributes.parking = rng.pick(["None", "Yard", "Guarded"]);
      attributes.renovation = rng.pick(RENOVATION_TYPES);
      const noun = { House: "Дом", Cottage: "Коттедж", Townhouse: "Таунхаус", HousePartial: "Часть дома" }[type as string] ?? "Дом";
      title = `${noun} ${ruNumber(totalArea)} м² на участке ${attributes.landArea} сот.`;
    }

    let price: number;
    if (deal === "Rent") {
      attributes.rentPeriod = type === "Cottage" && rng.chance(0.5) ? "Daily" : "LongTerm";
      price =
        attributes.rentPeriod === "Daily"
          ? rng.stepped(6000, 25000, 500)
          : type === "Commercial"
            ? rng.stepped(80000, 900000, 5000)
            : rng.stepped(28000, 180000, 1000);
      attributes.requiresDeposit = rng.chance(0.7);
      attributes.depositAmount = attributes.requiresDeposit ? price : null;
    } else if (type === "Land") {
      price = (attributes.landArea ?? 10) * rng.stepped(150000, 600000, 10000);
    } else {
      const perMetre = inMoscow ? rng.int(260, 520) * 1000 : rng.int(110, 230) * 1000;
      price = Math.round(((totalArea ?? 40) * perMetre) / 10000) * 10000;
    }
    attributes.mortgage = deal === "Sale" && rng.chance(0.6);
    attributes.haggle = rng.chance(0.35);
    attributes.propertyRights = rng.pick(["Owner", "Owner", "Agent"]);

    const address = buildingAddress(building, flat);
    const manager = MANAGERS[i % MANAGERS.length];
    const createdAt = ctx.daysAgo(120 - i * 1.9);
    const description =
      i % 7 === 3
        ? "Срочная продажа."
        : `${title}. ${address.city ?? address.settlement ?? "Подмосковье"}, ${address.street ?? "тихое место"}. ` +
          rng.pick([
            "Светлая, тёплая, с хорошим ремонтом. Развитая инфраструктура: школы, сады, магазины в шаговой доступности.",
            "Удобная планировка, окна во двор, тихие соседи. Один взрослый собственник, документы готовы к сделке.",
            "Отличный вариант для семьи. Рядом парк и остановка общественного транспорта, до центра 20 минут.",
            "Объект подготовлен к показу, возможен просмотр в любое время по договорённости с агентом.",
          ]);

    const photos: Photo[] = [];
    const photoCount = status === "Draft" ? 0 : i % 9 === 4 ? 0 : rng.int(1, 4);
    for (let p = 0; p < photoCount; p++) {
      const fileName = `${["fasad", "gostinaya", "kukhnya", "spalnya"][p]}-${id}.svg`;
      const file = ctx.addFile(fileName, "image/svg+xml", photoSvg(`${title} · фото ${p + 1}`, id + p));
      photos.push({ id: ctx.nextId("photo"), fileId: file.id, fileName, isCover: p === 0 });
    }

    const comments: ObjectComment[] = [];
    const commentCount = i % 4 === 0 ? rng.int(1, 3) : 0;
    for (let c = 0; c < commentCount; c++) {
      const withPlan = c === 0 && i % 8 === 0;
      const attachment = withPlan ? ctx.addFile(`plan-${id}.svg`, "image/svg+xml", planSvg(`План: ${title}`)) : null;
      comments.push({
        id: ctx.nextId("comment"),
        userId: rng.pick([1, 3, 4, 5, 6]),
        text: rng.pick([
          "Собственник готов к торгу, но не больше 3%.",
          "Показ перенесли на субботу, 12:00.",
          "Нужно обновить фотографии после ремонта.",
          "Клиент просит прислать план квартиры.",
          withPlan ? "" : "Ключи в офисе у администратора.",
        ]),
        createdAt: ctx.daysAgo(20 - i * 0.3 - c),
        attachmentFileId: attachment?.id ?? null,
      });
    }

    const publishable = status === "Active";
    const publication: Record<string, boolean> = {};
    for (const platform of FEED_PLATFORMS) publication[platform.code] = publishable && rng.chance(0.75);

    return {
      id,
      title,
      propertyType: type,
      dealType: deal,
      price: i % 23 === 22 ? null : price,
      ownerPrice: deal === "Sale" && i % 3 !== 2 ? Math.round((price * 0.94) / 10000) * 10000 : null,
      totalArea,
      rooms,
      floor,
      floorsTotal,
      description,
      assignedManagerId: manager,
      status,
      address,
      attributes,
      photos,
      comments,
      publication,
      views30: status === "Active" ? rng.int(20, 640) : rng.int(0, 40),
      createdById: manager ?? 2,
      createdAt,
      updatedAt: createdAt,
    };
  });
}
