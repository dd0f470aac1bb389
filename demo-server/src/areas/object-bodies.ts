// Request bodies of the object card: create, update, address and attributes.
import {
  BALCONY_TYPES,
  BATHROOM_TYPES,
  COMMERCIAL_TYPES,
  DEAL_TYPES,
  LAND_CATEGORIES,
  OBJECT_TYPES,
  PARKING_TYPES,
  PROPERTY_RIGHTS,
  RENOVATION_TYPES,
  RENT_PERIODS,
  WALL_MATERIALS,
} from "../domain/codes.ts";
import { bool, either, int, nullable, num, obj, oneOf, optional, refine, str, type Check } from "../http/validate.ts";

const numOrNull = nullable(num());
const textOrNull = nullable(str());
const part = optional(nullable(str()));
const level = optional(nullable(either(str(), num())));

/** A member id as a number, or as its digits in text (a select's value). */
export const memberRef: Check<number> = either(
  int(1),
  (v, f) => Number(refine(str(), (s) => /^[1-9][0-9]*$/.test(s), "ожидался id сотрудника")(v, f)),
);

export const addressBody = nullable(
  obj({
    value: str(),
    fiasId: part,
    lat: optional(numOrNull),
    lon: optional(numOrNull),
    postalCode: part,
    region: part,
    area: part,
    city: part,
    settlement: part,
    street: part,
    house: part,
    block: part,
    flat: part,
    kladrId: part,
    fiasLevel: level,
    qcGeo: level,
  }),
);

export const attributesBody = obj({
  livingArea: numOrNull,
  kitchenArea: numOrNull,
  landArea: numOrNull,
  ceilingHeight: numOrNull,
  isStudio: bool(),
  buildYear: numOrNull,
  isNewBuilding: bool(),
  mortgage: bool(),
  haggle: bool(),
  renovation: nullable(oneOf(RENOVATION_TYPES)),
  buildingType: nullable(oneOf(WALL_MATERIALS)),
  balcony: nullable(oneOf(BALCONY_TYPES)),
  bathroom: nullable(oneOf(BATHROOM_TYPES)),
  parking: nullable(oneOf(PARKING_TYPES)),
  lotType: nullable(oneOf(LAND_CATEGORIES)),
  hasLift: bool(),
  hasRubbishChute: bool(),
  metroName: textOrNull,
  metroTimeMin: numOrNull,
  rentPeriod: nullable(oneOf(RENT_PERIODS)),
  propertyRights: nullable(oneOf(PROPERTY_RIGHTS)),
  requiresDeposit: bool(),
  depositAmount: numOrNull,
  commercialType: nullable(oneOf(COMMERCIAL_TYPES)),
});

const common = {
  title: str(),
  price: numOrNull,
  ownerPrice: numOrNull,
  totalArea: numOrNull,
  rooms: numOrNull,
  floor: numOrNull,
  floorsTotal: numOrNull,
  description: textOrNull,
  address: addressBody,
  attributes: attributesBody,
};

export const createBody = obj({
  title: common.title,
  propertyType: oneOf(OBJECT_TYPES),
  dealType: oneOf(DEAL_TYPES),
  price: common.price,
  ownerPrice: common.ownerPrice,
  totalArea: common.totalArea,
  rooms: common.rooms,
  floor: common.floor,
  floorsTotal: common.floorsTotal,
  description: common.description,
  assignedManagerId: nullable(memberRef),
  address: common.address,
  attributes: common.attributes,
});

export const updateBody = obj(common);
