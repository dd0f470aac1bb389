// The records the server keeps in memory.
import type {
  DealStatus,
  DealType,
  LeadSource,
  LeadStatus,
  MemberStatus,
  ObjectStatus,
  ObjectType,
  TaskPriority,
  TaskStatus,
} from "./codes.ts";

export interface Member {
  id: number;
  email: string;
  password: string;
  firstName: string | null;
  lastName: string | null;
  middleName: string | null;
  displayName: string;
  roleCode: string;
  officeId: number | null;
  phone: string | null;
  telegram: string | null;
  whatsApp: string | null;
  instagram: string | null;
  adminComment: string | null;
  jobTitle: string | null;
  about: string | null;
  isPublicOnSite: boolean;
  publicSlug: string | null;
  avatarFileId: number | null;
  status: MemberStatus;
  /** Whether the account may sign in to the desktop app at all. */
  desktopAccess: boolean;
  lastLoginAt: string | null;
  createdAt: string;
}

export interface Office {
  id: number;
  name: string;
  isHeadOffice: boolean;
  phone: string | null;
  /** The one record of who heads the office; the member's head flag is read from it. */
  headUserId: number | null;
  address: string;
}

export interface Role {
  id: number;
  code: string;
  name: string;
  isSystem: boolean;
  permissions: Record<string, number>;
}

/** The sixteen parts of an address as the address service gives them. */
export interface Address {
  value: string;
  fiasId?: string | null;
  lat?: number | null;
  lon?: number | null;
  postalCode?: string | null;
  region?: string | null;
  area?: string | null;
  city?: string | null;
  settlement?: string | null;
  street?: string | null;
  house?: string | null;
  block?: string | null;
  flat?: string | null;
  kladrId?: string | null;
  fiasLevel?: string | number | null;
  qcGeo?: string | number | null;
}

export interface ObjectAttributes {
  livingArea: number | null;
  kitchenArea: number | null;
  landArea: number | null;
  ceilingHeight: number | null;
  isStudio: boolean;
  buildYear: number | null;
  isNewBuilding: boolean;
  mortgage: boolean;
  haggle: boolean;
  renovation: string | null;
  buildingType: string | null;
  balcony: string | null;
  bathroom: string | null;
  parking: string | null;
  lotType: string | null;
  hasLift: boolean;
  hasRubbishChute: boolean;
  metroName: string | null;
  metroTimeMin: number | null;
  rentPeriod: string | null;
  propertyRights: string | null;
  requiresDeposit: boolean;
  depositAmount: number | null;
  commercialType: string | null;
}

export interface Photo {
  id: number;
  fileId: number;
  fileName: string;
  isCover: boolean;
}

export interface ObjectComment {
  id: number;
  userId: number;
  text: string;
  createdAt: string;
  attachmentFileId: number | null;
}

export interface PropertyObject {
  id: number;
  title: string;
  propertyType: ObjectType;
  dealType: DealType;
  price: number | null;
  ownerPrice: number | null;
  totalArea: number | null;
  rooms: number | null;
  floor: number | null;
  floorsTotal: number | null;
  description: string | null;
  assignedManagerId: number | null;
  status: ObjectStatus;
  address: Address | null;
  attributes: ObjectAttributes;
  photos: Photo[];
  comments: ObjectComment[];
  /** Feed platform code → published there. */
  publication: Record<string, boolean>;
  views30: number;
  createdById: number;
  createdAt: string;
  updatedAt: string;
}

export interface LeadActivity {
  at: string;
  type: string;
  text?: string;
  userId: number | null;
}

export interface Lead {
  id: number;
  contactName: string;
  phone: string | null;
  email: string | null;
  message: string | null;
  source: LeadSource;
  status: LeadStatus;
  objectId: number | null;
  clientId: number | null;
  consentGiven: boolean;
  assignedManagerId: number | null;
  createdAt: string;
  activities: LeadActivity[];
}

export interface Client {
  id: number;
  name: string;
  phone: string | null;
  email: string | null;
  notes: string | null;
  createdAt: string;
}

export interface Task {
  id: number;
  title: string;
  description: string | null;
  priority: TaskPriority;
  status: TaskStatus;
  assignedToUserId: number | null;
  dueAt: string | null;
  relatedObjectId: number | null;
  createdById: number;
  createdAt: string;
}

export interface Deal {
  id: number;
  objectId: number;
  objectTitle: string;
  dealType: DealType;
  amount: number | null;
  managerId: number | null;
  managerName: string;
  officeId: number | null;
  status: DealStatus;
  closedAt: string | null;
}

export interface Call {
  id: number;
  callDate: string;
  direction: "Inbound" | "Outbound" | "In" | "Out";
  callerNumber: string;
  status: string;
  duration: number | null;
  leadId: number | null;
  managerId: number | null;
  hasRecording: boolean;
}

export interface AuditEntry {
  id: number;
  userId: number;
  action: "login" | "create" | "update" | "status" | "delete";
  /** What was acted on; none for a sign-in. */
  entityType: "object" | "lead" | "task" | "deal" | "photo" | "member" | null;
  title: string | null;
  details: string | null;
  occurredAt: string;
}

export interface FeedPlatform {
  code: string;
  label: string;
}

export interface AgencySettings {
  id: number;
  name: string;
  legalName: string | null;
  taxRegime: number | null;
  inn: string | null;
  ogrn: string | null;
  kpp: string | null;
  contactEmail: string | null;
  contactPhone: string | null;
  subdomain: string;
  customDomain: string | null;
  accentColorOverride: string | null;
  logoUrl: string | null;
  timezone: string;
  createdAt: string;
}

export interface MapsSettings {
  key: string | null;
  yandexEnabled: boolean;
  openFreeEnabled: boolean;
}

export interface ApiKey {
  id: number;
  keyPrefix: string;
  description: string | null;
  isActive: boolean;
  createdAt: string;
}

export interface Plan {
  code: string;
  name: string;
  priceMonthlyRub: number;
  sortOrder: number;
  maxUsers: number;
  maxObjects: number;
}

export interface Subscription {
  planCode: string;
  status: string;
  currentPeriodEnd: string | null;
  trialEndsAt: string | null;
}

export interface Checkout {
  id: number;
  planCode: string;
  months: number;
  returnUrl: string;
  paid: boolean;
}

export interface StoredFile {
  id: number;
  fileName: string;
  contentType: string;
  data: Buffer;
}
